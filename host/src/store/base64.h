#pragma once

// Standard base64 (RFC 4648 alphabet, "=" padding) as the stored values and the key
// credential use it. Decoding is strict: canonical padding only, no white space, so a
// truncated or altered text is an error rather than different bytes.

#include "common/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::store {

std::string base64_encode(std::span<std::uint8_t const> bytes);

// Appends the encoding to `out` (spares a copy of large values).
void base64_encode_append(std::span<std::uint8_t const> bytes, std::string& out);

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

} // namespace zelvo::store
