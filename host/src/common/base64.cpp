/*
 * Encodes and strictly decodes standard base64. Encoding writes straight into a pre-sized string
 * through Base64Writer, which carries up to two bytes between feed calls and pads the tail in
 * finish. Decoding first derives the padding and output length from the text. decode_checked then
 * turns each full quad into three bytes and the padded last quad into one or two, rejecting
 * unknown symbols and non-zero leftover bits.
 */
#include "common/base64.h"

#include <array>

namespace zelvo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Every entry starts as kInvalid and only the 64 alphabet characters get their index 0..63, so '='
// and white space decode as invalid. The table is built at compile time.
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

namespace {

// Packs three bytes into 24 bits and emits four 6-bit indices from the top down.
inline void encode_triple(std::uint8_t const* in, char* out)
{
    std::uint32_t v = (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
    out[0] = kAlphabet[(v >> 18) & 63];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = kAlphabet[v & 63];
}

// Encodes whole triples; returns the characters written.
std::size_t encode_triples(std::uint8_t const* in, std::size_t triples, char* out)
{
    for (std::size_t t = 0; t < triples; ++t)
        encode_triple(in + 3 * t, out + 4 * t);
    return triples * 4;
}

// One leftover byte gives two symbols and "==", two give three symbols and "=".
std::size_t encode_tail(std::uint8_t const* in, std::size_t rest, char* out)
{
    if (rest == 0)
        return 0;
    std::uint32_t v = std::uint32_t(in[0]) << 16;
    if (rest == 2)
        v |= std::uint32_t(in[1]) << 8;
    out[0] = kAlphabet[(v >> 18) & 63];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out[3] = '=';
    return 4;
}

// Checks and decodes `text` (a multiple of 4 characters) into `dst`, which has room for the
// decoded length.
Result<void> decode_checked(std::string_view text, std::size_t padding, std::uint8_t* dst)
{
    auto const* src = reinterpret_cast<unsigned char const*>(text.data());
    // The padded last quad is left to the tail branch; for example, 12 characters with padding
    // give two full quads here.
    std::size_t const full_quads = text.empty() ? 0 : text.size() / 4 - (padding ? 1 : 0);
    for (std::size_t q = 0; q < full_quads; ++q) {
        std::size_t const at = q * 4;
        std::uint8_t a = kDecode[src[at]], b = kDecode[src[at + 1]], c = kDecode[src[at + 2]], d = kDecode[src[at + 3]];
        // Valid values fit in 0..63, so either of the top two bits being set means some symbol is
        // kInvalid. The slower loop then finds the first one, to report its offset.
        if ((a | b | c | d) & 0xC0) {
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
        // "==" leaves two symbols (12 bits, one byte); "=" leaves three (18 bits, two bytes).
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
        if (v & unused_bits)
            return make_error("Invalid base64 last symbol " + std::to_string(src[at + symbols - 1]) + ", offset "
                + std::to_string(at + symbols - 1) + ".");
        *dst++ = static_cast<std::uint8_t>(v >> 16);
        if (padding == 1)
            *dst++ = static_cast<std::uint8_t>(v >> 8);
    }
    return {};
}

// Lengths not divisible by four fail here. For example, 12 characters ending in "==" give 12/4*3-2
// = 7 bytes. Only trailing '=' count as padding; an '=' elsewhere later fails as an invalid
// symbol.
Result<std::size_t> decoded_size(std::string_view text, std::size_t& padding)
{
    if (text.size() % 4 != 0)
        return make_error("Invalid base64 length " + std::to_string(text.size()) + ".");
    padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    return text.size() / 4 * 3 - padding;
}

} // namespace

void Base64Writer::feed(std::uint8_t const* bytes, std::size_t size)
{
    // First tops up the bytes carried over from the previous call. Feeding 5 then 4 bytes: the
    // first call encodes one triple and carries 2; the second completes that triple with 1 byte
    // and encodes one more, leaving nothing for finish.
    while (m_carried > 0 && size > 0) {
        m_carry[m_carried++] = *bytes++;
        --size;
        if (m_carried == 3) {
            encode_triple(m_carry, m_out);
            m_out += 4;
            m_carried = 0;
        }
    }
    std::size_t const triples = size / 3;
    m_out += encode_triples(bytes, triples, m_out);
    bytes += triples * 3;
    size -= triples * 3;
    // The top-up loop above ends with nothing carried or nothing left to feed, so at most two
    // bytes wait here for the next feed or finish.
    for (std::size_t i = 0; i < size; ++i)
        m_carry[m_carried++] = bytes[i];
}

void Base64Writer::finish()
{
    m_out += encode_tail(m_carry, m_carried, m_out);
    // Reset so a repeated finish writes nothing more.
    m_carried = 0;
}

void base64_encode_append(std::span<std::uint8_t const> bytes, std::string& out)
{
    std::size_t const start = out.size();
    // The string is grown to its final length first, so the writer fills it in place after any
    // existing text.
    out.resize(start + base64_encoded_size(bytes.size()));
    Base64Writer writer(out.data() + start);
    writer.feed(bytes.data(), bytes.size());
    writer.finish();
}

std::string base64_encode(std::span<std::uint8_t const> bytes)
{
    std::string out;
    base64_encode_append(bytes, out);
    return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text)
{
    std::size_t padding = 0;
    auto size = TRY(decoded_size(text, padding));
    std::vector<std::uint8_t> out(size);
    TRY_VOID(decode_checked(text, padding, out.data()));
    return out;
}

Result<void> base64_decode_into(std::string_view text, std::string& out)
{
    std::size_t padding = 0;
    auto size = TRY(decoded_size(text, padding));
    // Resized before decoding; after a decode error the string keeps this length with partly
    // written content.
    out.resize(size);
    return decode_checked(text, padding, reinterpret_cast<std::uint8_t*>(out.data()));
}

} // namespace zelvo
