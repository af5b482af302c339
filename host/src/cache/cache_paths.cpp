/*
 * Checks the page's relative cache paths in two stages. The first is lexical: no NUL, no leading
 * separator, no drive prefix and no ".." component. The second joins the path to the root and
 * compares canonical forms, so a symlink leading out of the root is refused too.
 */
#include "cache/cache_paths.h"

#include "common/file_io.h"
#include "common/path_containment.h"
#include "common/utf8.h"

#include <algorithm>
#include <system_error>

namespace zelvo::cache {

namespace fs = std::filesystem;

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

bool is_acceptable_relative_path(std::string_view relative)
{
    // An embedded NUL would cut the path short at the operating system call.
    if (relative.find('\0') != std::string_view::npos)
        return false;
    if (!relative.empty() && (relative.front() == '/' || relative.front() == '\\'))
        return false;
    // Windows reads "C:x" as relative to drive C's current folder: refuse any drive prefix.
    if (relative.size() >= 2 && is_ascii_letter(relative[0]) && relative[1] == ':')
        return false;
    std::size_t start = 0;
    // The `<=` also checks the last component, even an empty one after a trailing separator. For
    // "a/..", the loop sees "a" at 0, then ".." at 2, and refuses. "a/..b" passes, because "..b"
    // is not "..".
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = relative.size();
        if (relative.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

Result<CachePath> resolve_cache_path(fs::path const& root, std::string_view relative)
{
    if (!is_acceptable_relative_path(relative))
        return make_error(kRefusedPathMessage);

    fs::path joined = root / fs::path(std::string(relative));

    std::error_code error;
    // Both paths go through weakly_canonical, so a root that is itself a symlink compares
    // consistently, and the target need not exist yet.
    fs::path canonical_root = fs::weakly_canonical(root, error);
    if (error)
        return file_system_error(error, root);
    fs::path canonical_target = fs::weakly_canonical(joined, error);
    if (error)
        return file_system_error(error, joined);
    if (!lies_within(canonical_root, canonical_target))
        return make_error(kRefusedPathMessage);

    // The joined path is returned, not the canonical one, so the page's text keeps the relative
    // path as it was given.
    return CachePath { joined, path_text(joined) };
}

} // namespace zelvo::cache
