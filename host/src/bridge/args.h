#pragma once

// Reading a command's arguments by member name. Unknown members are ignored; a missing
// required member or a member of the wrong type is an error naming command, member and type.
// Handlers read every argument first, so a bad call never runs the command.

#include "common/json.h"
#include "common/result.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvo::bridge {

using TextMap = std::vector<std::pair<std::string, std::string>>;

// A text argument as it arrived: the text itself, or one gzip member the page compressed it
// into (still unchecked: whoever takes it inflates it and checks it is UTF-8 text).
struct PackedText {
    std::string_view bytes;
    bool gzip = false;
    // Set when the bridge already inflated the member as its parts arrived and found one whole
    // gzip member of UTF-8 text this many bytes long.
    std::optional<std::size_t> checked_size;
};

// How the bridge marks a gzip member it has checked (the binary value's subtype is the text's
// length plus one; a member without a subtype is unchecked).
Json checked_gzip_text(std::string bytes, std::size_t text_size);

class Args {
public:
    // `stop` is set when the command's lane shuts down; long transfers watch it.
    Args(std::string command, Json object, std::stop_token stop = {});

    std::string const& command() const { return m_command; }
    std::stop_token const& stop_token() const { return m_stop; }
    Json const& raw() const { return m_object; }

    Result<std::string> text(std::string_view member) const;
    // The same without a copy (a whole catalogue snapshot); valid as long as these Args.
    Result<std::string_view> text_view(std::string_view member) const;
    // A text member that the page may have sent gzip-compressed (a large catalogue snapshot).
    Result<PackedText> packed_text(std::string_view member) const;
    Result<std::optional<std::string>> optional_text(std::string_view member) const;
    Result<std::int64_t> integer(std::string_view member) const;
    Result<std::optional<std::int64_t>> optional_integer(std::string_view member) const;
    Result<bool> boolean(std::string_view member) const;
    Result<std::vector<std::uint8_t>> bytes(std::string_view member) const;
    Result<std::vector<std::string>> text_list(std::string_view member) const;
    Result<TextMap> text_map(std::string_view member) const;

private:
    Json const* find(std::string_view member) const;
    Error missing(std::string_view member) const;
    Error ill_typed(std::string_view member, std::string_view expected, std::string_view detail = {}) const;

    std::string m_command;
    Json m_object;
    std::stop_token m_stop;
};

} // namespace zelvo::bridge
