/*
 * Compares dotted release versions numerically, part by part. version_parts trims whitespace and a
 * leading "v", then reads the leading digits of each dot-separated part. is_newer_version pads the
 * shorter list with zeros and decides at the first part that differs.
 */
#include "update/version.h"

#include <cstdint>
#include <vector>

namespace zelvo::update {

namespace {

std::vector<std::uint64_t> version_parts(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
        text.remove_prefix(1);
    std::vector<std::uint64_t> parts;
    for (;;) {
        auto dot = text.find('.');
        auto part = text.substr(0, dot);
        std::uint64_t value = 0;
        for (char c : part) {
            // Reading stops at the first non-digit, so "13-beta" reads as 13, and "rc1" or an
            // empty part reads as 0.
            if (c < '0' || c > '9')
                break;
            // Saturate rather than wrap: an absurd part still compares as large.
            value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        parts.push_back(value);
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return parts;
}

} // namespace

bool is_newer_version(std::string_view offered, std::string_view running)
{
    auto a = version_parts(offered);
    auto b = version_parts(running);
    // Padding with zeros makes "1.2" equal to "1.2.0", and equal lists fall through to false, so
    // the running version itself is never newer.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        auto x = i < a.size() ? a[i] : 0;
        auto y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

} // namespace zelvo::update
