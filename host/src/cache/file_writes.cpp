/*
 * Writes a whole file under a unique temporary name in the target's folder, then renames it over
 * the target. On any failure the temporary file is removed and the target is left as it was.
 */
#include "cache/file_writes.h"

#include "records/file_io.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <system_error>

namespace zelvo::cache {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Concurrent downloads may target the same file: every temporary name is unique.
std::string unique_suffix()
{
    // The random tag is drawn once per process, so two processes writing the same folder get
    // different names; the counter keeps calls within one process apart.
    static std::uint64_t const process_tag = [] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) | device();
    }();
    static std::atomic<std::uint64_t> counter { 0 };
    // 48 bytes fit 16 hex digits, a dash, up to 20 decimal digits and the NUL.
    char text[48];
    std::snprintf(text, sizeof text, "%016llx-%llu", static_cast<unsigned long long>(process_tag),
        static_cast<unsigned long long>(counter.fetch_add(1)));
    return text;
}

} // namespace

Result<void> write_file_replacing(fs::path const& path, std::string_view bytes)
{
    fs::path const folder = path.parent_path();
    if (!folder.empty())
        TRY_VOID(records::create_folders(folder));

    // The temporary file stays in the target's folder, so the rename does not cross file systems.
    // For example, logo.png is written as ".logo.png.<tag>-0.part".
    fs::path temporary = folder / ("." + path.filename().string() + "." + unique_suffix() + ".part");
    // errno is cleared so that a failure which leaves it unset is reported as EIO instead of a
    // stale value.
    errno = 0;
    // Mode "x" makes fopen fail if the name already exists, rather than truncating another
    // writer's temporary file.
    FilePtr file(std::fopen(temporary.c_str(), "wbx"));
    if (!file)
        return records::file_system_error(errno ? errno : EIO, path);

    // Closes the file before removing the temporary, and reports the error against the target
    // path, not the temporary name.
    auto discard = [&](int error_number) {
        file.reset();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return records::file_system_error(error_number ? error_number : EIO, path);
    };
    // Empty content skips fwrite, but the empty file is still created and renamed into place.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return discard(errno);
    // fclose flushes: a full disk shows up here.
    if (std::fclose(file.release()) != 0)
        return discard(errno);

    std::error_code error;
    // fs::rename replaces an existing target, so readers see either the old file or the whole new
    // one.
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        // On a failed rename, only the temporary file is removed; the target is untouched.
        fs::remove(temporary, ignored);
        return records::file_system_error(error, path);
    }
    return {};
}

} // namespace zelvo::cache
