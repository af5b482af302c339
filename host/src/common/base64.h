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

namespace zelvo {

std::string base64_encode(std::span<std::uint8_t const> bytes);

// Appends the encoding to `out` (spares a copy of large values).
void base64_encode_append(std::span<std::uint8_t const> bytes, std::string& out);

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// Decodes into `out` (resized to the decoded length); the same checks and texts.
Result<void> base64_decode_into(std::string_view text, std::string& out);

// Length of the encoding of `size` bytes.
constexpr std::size_t base64_encoded_size(std::size_t size) { return (size + 2) / 3 * 4; }

// Encodes bytes fed in pieces straight into a pre-sized text, so a large value needs no
// second buffer of its raw bytes.
class Base64Writer {
public:
    // Writes base64_encoded_size(total) characters at `out`.
    explicit Base64Writer(char* out) : m_out(out) { }
    void feed(std::uint8_t const* bytes, std::size_t size);
    void finish();

private:
    char* m_out;
    std::uint8_t m_carry[3] {};
    std::size_t m_carried { 0 };
};

} // namespace zelvo
