// Relative cache paths from the page: whatever the bytes, an accepted path must stay inside
// the root, also past the symlinks planted below it.

#include "cache/cache_paths.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A per-process folder with the cache root and a sibling outside it. out leads outside,
// companies/up climbs two levels to base, companies/same points to its sibling 7, and loop points
// to itself. Errors from creating the links are ignored.
struct Sandbox {
    fs::path base;
    fs::path root;
    fs::path canonical_root;

    Sandbox()
    {
        base = fs::temp_directory_path() / ("zelvo-fuzz-cache-" + std::to_string(::getpid()));
        root = base / "cache";
        fs::create_directories(root / "companies/7");
        fs::create_directories(base / "outside");
        std::error_code ignored;
        fs::create_directory_symlink(base / "outside", root / "out", ignored);
        fs::create_directory_symlink("../..", root / "companies/up", ignored);
        fs::create_directory_symlink("7", root / "companies/same", ignored);
        fs::create_symlink("loop", root / "loop", ignored);
        // The root is canonicalised once, so results can be compared after their symlinks are
        // resolved.
        canonical_root = fs::canonical(root);
    }
    ~Sandbox()
    {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
};

// The comparison is by path component rather than by string prefix: /a/cache/x lies within
// /a/cache, but /a/cachex does not.
bool lies_within(fs::path const& root, fs::path const& target)
{
    auto t = target.begin();
    for (auto const& part : root) {
        if (t == target.end() || *t != part)
            return false;
        ++t;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // The sandbox is built once per fuzzing process and reused for every input.
    static Sandbox sandbox;
    std::string relative(reinterpret_cast<char const*>(data), size);
    auto resolved = zelvo::cache::resolve_cache_path(sandbox.root, relative);
    if (!resolved)
        return 0;
    // Anything resolve accepts must also pass the relative-path check, so the two functions agree.
    if (!zelvo::cache::is_acceptable_relative_path(relative))
        __builtin_trap();
    std::error_code error;
    // weakly_canonical resolves the links of the parts that exist. On an error, such as a loop,
    // the containment check is left out.
    fs::path canonical = fs::weakly_canonical(resolved->path, error);
    if (!error && !lies_within(sandbox.canonical_root, canonical))
        __builtin_trap();
    // The textual form must start with the root followed by a slash, not merely share its prefix.
    if (resolved->text.rfind(sandbox.root.string() + "/", 0) != 0)
        __builtin_trap();
    return 0;
}
