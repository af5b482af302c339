#pragma once

// Small text helpers for records read from disk or from the store: Unicode-aware trimming
// and UTF-8 checks. Texts are UTF-8 in std::string.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// Removes leading and trailing Unicode white space (ASCII blanks and controls 9-13, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::string_view trim_white_space(std::string_view text);

// Offset of the first byte that does not start a valid UTF-8 sequence, or nullopt.
std::optional<std::size_t> find_invalid_utf8(std::string_view bytes);

// The decoder's text for bytes that are not UTF-8, or nullopt when they are.
std::optional<std::string> utf8_error(std::string_view bytes);
// That text for a first bad byte at `offset` (a text checked piece by piece).
std::string utf8_error_at(std::size_t offset);

// Valid sequences copied, every invalid one replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// A path as UTF-8 text for the page; bytes that are not UTF-8 become U+FFFD.
std::string path_text(std::filesystem::path const& path);

} // namespace zelvo
