#include "common/utf8.h"

#include <cstdint>
#include <cstring>

namespace zelvo {

namespace {

struct Step {
    std::size_t length; // bytes taken: a whole sequence, or the invalid unit to replace
    bool valid;
};

// The UTF-8 unit starting at `i`, read as the WHATWG decoder reads it: a valid sequence, or
// the longest start of one that breaks off (at least one byte), which counts as one error.
// Overlong forms, surrogates and code points above U+10FFFF are invalid from their second byte.
Step next_step(std::string_view s, std::size_t i)
{
    auto const b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return { 1, true };
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        needed = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        needed = 2;
        if (b0 == 0xE0)
            lower = 0xA0; // overlong
        if (b0 == 0xED)
            upper = 0x9F; // surrogate
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        needed = 3;
        if (b0 == 0xF0)
            lower = 0x90; // overlong
        if (b0 == 0xF4)
            upper = 0x8F; // above U+10FFFF
    } else {
        return { 1, false };
    }
    std::size_t taken = 1;
    while (taken <= needed) {
        if (i + taken >= s.size())
            return { taken, false };
        auto const b = static_cast<unsigned char>(s[i + taken]);
        if (b < lower || b > upper)
            return { taken, false };
        lower = 0x80;
        upper = 0xBF;
        ++taken;
    }
    return { taken, true };
}

// Length of the valid UTF-8 sequence starting at `i`, or 0 when it is not valid.
std::size_t valid_sequence_length(std::string_view s, std::size_t i)
{
    auto step = next_step(s, i);
    return step.valid ? step.length : 0;
}

// Decodes the code point of a valid sequence.
std::uint32_t code_point_at(std::string_view s, std::size_t i, std::size_t length)
{
    auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + k])); };
    switch (length) {
    case 1:
        return b(0);
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

bool is_white_space(std::uint32_t cp)
{
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680
        || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F
        || cp == 0x3000;
}

// Start of the sequence that ends just before `end` (stops at invalid bytes).
std::size_t previous_sequence_start(std::string_view s, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

} // namespace

std::string_view trim_white_space(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = valid_sequence_length(text, begin);
        if (length == 0 || !is_white_space(code_point_at(text, begin, length)))
            break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = previous_sequence_start(text, end);
        std::size_t length = valid_sequence_length(text, start);
        if (length != end - start || !is_white_space(code_point_at(text, start, length)))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::optional<std::size_t> find_invalid_utf8(std::string_view bytes)
{
    std::size_t i = 0;
    std::size_t const n = bytes.size();
    while (i < n) {
        // Whole catalogue snapshots pass through here: skip ASCII eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        std::size_t length = valid_sequence_length(bytes, i);
        if (length == 0)
            return i;
        i += length;
    }
    return std::nullopt;
}

std::optional<std::string> utf8_error(std::string_view bytes)
{
    auto offset = find_invalid_utf8(bytes);
    if (!offset)
        return std::nullopt;
    return utf8_error_at(*offset);
}

std::string utf8_error_at(std::size_t offset)
{
    return "invalid UTF-8 sequence at byte " + std::to_string(offset);
}

std::string to_utf8_lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto step = next_step(bytes, i);
        if (step.valid)
            out.append(bytes.substr(i, step.length));
        else
            out += "\xEF\xBF\xBD";
        i += step.length;
    }
    return out;
}

std::string path_text(std::filesystem::path const& path)
{
    auto u8 = path.u8string();
    std::string bytes(u8.begin(), u8.end());
    if (!find_invalid_utf8(bytes))
        return bytes;
    return to_utf8_lossy(bytes);
}

} // namespace zelvo
