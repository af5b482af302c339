/*
 * Encodes bytes as padded base64 and decodes such text back strictly. A 256-entry table built at
 * compile time maps each byte to its 6-bit value, or to kInvalid for anything outside the
 * alphabet, '=' included. The encoder indexes kAlphabet. The decoder checks the length, takes the
 * padding from the last two characters and sizes the output once. It then decodes the whole quads
 * and finally the padded quad, whose unused bits must be zero.
 */
#include "store/base64.h"

#include <array>

namespace zelvo::store {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Every entry starts as kInvalid and only the 64 alphabet bytes get their index, so a '=' anywhere
// but the padded tail fails a lookup.
constexpr std::array<std::uint8_t, 256> make_decode_table()
{
    std::array<std::uint8_t, 256> table {};
    for (auto& entry : table)
        entry = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr auto kDecode = make_decode_table();

Error invalid_symbol(unsigned char symbol, std::size_t offset)
{
    return make_error("Invalid base64 symbol " + std::to_string(symbol) + ", offset " + std::to_string(offset) + ".");
}

} // namespace

void base64_encode_append(std::span<std::uint8_t const> bytes, std::string& out)
{
    std::size_t const start = out.size();
    // Grows out once to the padded length, where each started group of 3 bytes takes 4 characters:
    // 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* dst = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        *dst++ = kAlphabet[(v >> 18) & 63];
        *dst++ = kAlphabet[(v >> 12) & 63];
        *dst++ = kAlphabet[(v >> 6) & 63];
        *dst++ = kAlphabet[v & 63];
    }
    std::size_t const rest = bytes.size() - i;
    // One leftover byte gives two symbols and two '='. For example, 0xFF gives v = 0xFF0000,
    // indices 63 and 48, so the output is "/w==".
    if (rest == 1) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        *dst++ = kAlphabet[(v >> 18) & 63];
        *dst++ = kAlphabet[(v >> 12) & 63];
        *dst++ = '=';
        *dst++ = '=';
    } else if (rest == 2) {
        std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8);
        *dst++ = kAlphabet[(v >> 18) & 63];
        *dst++ = kAlphabet[(v >> 12) & 63];
        *dst++ = kAlphabet[(v >> 6) & 63];
        *dst++ = '=';
    }
}

std::string base64_encode(std::span<std::uint8_t const> bytes)
{
    std::string out;
    base64_encode_append(bytes, out);
    return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text)
{
    // Truncated or unpadded text fails here. Empty text passes and decodes to an empty vector.
    if (text.size() % 4 != 0)
        return make_error("Invalid base64 length " + std::to_string(text.size()) + ".");

    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

    std::vector<std::uint8_t> out;
    // For example, "TQ==" has padding 2, so 4 / 4 * 3 - 2 = 1 byte.
    out.resize(text.size() / 4 * 3 - padding);
    auto const* src = reinterpret_cast<unsigned char const*>(text.data());
    std::size_t const full_quads = text.empty() ? 0 : text.size() / 4 - (padding ? 1 : 0);
    std::uint8_t* dst = out.data();
    for (std::size_t q = 0; q < full_quads; ++q) {
        std::size_t const at = q * 4;
        std::uint8_t a = kDecode[src[at]], b = kDecode[src[at + 1]], c = kDecode[src[at + 2]], d = kDecode[src[at + 3]];
        // Valid entries are 0 to 63, so any bit in 0xC0 means some symbol is kInvalid. The inner
        // loop then finds the first offending symbol for the message.
        if ((a | b | c | d) == kInvalid || ((a | b | c | d) & 0xC0)) {
            for (std::size_t k = 0; k < 4; ++k)
                if (kDecode[src[at + k]] == kInvalid)
                    return invalid_symbol(src[at + k], at + k);
        }
        std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | d;
        *dst++ = static_cast<std::uint8_t>(v >> 16);
        *dst++ = static_cast<std::uint8_t>(v >> 8);
        *dst++ = static_cast<std::uint8_t>(v);
    }
    if (padding) {
        std::size_t const at = text.size() - 4;
        std::size_t const symbols = 4 - padding;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < symbols; ++k) {
            std::uint8_t s = kDecode[src[at + k]];
            if (s == kInvalid)
                return invalid_symbol(src[at + k], at + k);
            v |= std::uint32_t(s) << (18 - 6 * k);
        }
        // The bits below the last whole byte must be zero, or two texts would decode alike.
        std::uint32_t const unused_bits = padding == 2 ? 0xFFFF : 0xFF;
        // For "TQ==", T = 19 and Q = 16 give v = 0x4D0000. Its low 16 bits are zero, so it yields
        // the byte 0x4D. "TR==" leaves 0x1000 set and fails.
        if (v & unused_bits)
            return make_error("Invalid base64 last symbol " + std::to_string(src[at + symbols - 1]) + ", offset "
                + std::to_string(at + symbols - 1) + ".");
        *dst++ = static_cast<std::uint8_t>(v >> 16);
        if (padding == 1)
            *dst++ = static_cast<std::uint8_t>(v >> 8);
    }
    return out;
}

} // namespace zelvo::store
