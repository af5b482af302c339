#pragma once

// Relative cache paths from the page ("companies/12/logo.png") resolved below the cache root.
// The page never names a file outside the root: absolute paths, drive letters, backslash
// roots, ".." components and symlinks leading out of the root are all refused.

#include "common/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvo::cache {

inline constexpr char const* kRefusedPathMessage = "Caminho de cache inválido.";

struct CachePath {
    std::filesystem::path path;
    std::string text; // what the page gets: the root, the separator, the relative path as given
};

// The lexical rules alone: no absolute path (leading "/" or "\"), no drive letter, no ".."
// component (with "/" or "\" as separators), no NUL.
bool is_acceptable_relative_path(std::string_view relative);

// Joins `root` and `relative` after the lexical rules, then refuses the result when its
// canonical form (symlinks followed as far as the path exists) lies outside the root's.
Result<CachePath> resolve_cache_path(std::filesystem::path const& root, std::string_view relative);

} // namespace zelvo::cache
