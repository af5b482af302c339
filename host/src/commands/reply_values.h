#pragma once

// Conversions every adapter needs between the page's JSON and the areas' values.

#include "common/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::commands {

// A "data" argument (an array of byte values) as the bytes the areas write.
inline std::string_view as_bytes(std::vector<std::uint8_t> const& data)
{
    return { reinterpret_cast<char const*>(data.data()), data.size() };
}

// A text, or null when there is none.
inline Json text_or_null(std::optional<std::string> const& text)
{
    return text ? Json(*text) : Json(nullptr);
}

} // namespace zelvo::commands
