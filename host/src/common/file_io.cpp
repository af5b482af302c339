/*
 * Wraps file-system access so that errors carry the system's text and the path. Reads and plain
 * writes go through stdio with a FilePtr owning the handle, and fall back to EIO when errno is
 * unset. write_file_replacing writes to a uniquely named temporary file beside the target and
 * renames it over the target, removing the temporary on any failure. create_folders and
 * entry_exists use the error_code forms of std::filesystem, so nothing here throws.
 */
#include "common/file_io.h"

#include "common/deleters.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace zelvo {

namespace fs = std::filesystem;

namespace {

// Concurrent downloads may target the same file: every temporary name is unique.
std::string unique_suffix()
{
    // Drawn once per process from two random_device values, so two processes writing into one
    // folder differ, while the atomic counter separates threads within a process. The text is 16
    // hex digits, a dash and the counter, well inside 48 characters.
    static std::uint64_t const process_tag = [] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) | device();
    }();
    static std::atomic<std::uint64_t> counter { 0 };
    char text[48];
    std::snprintf(text, sizeof text, "%016llx-%llu", static_cast<unsigned long long>(process_tag),
        static_cast<unsigned long long>(counter.fetch_add(1)));
    return text;
}

} // namespace

Error file_system_error(int error_number, std::filesystem::path const& path)
{
    return file_system_error(std::error_code(error_number, std::generic_category()), path);
}

Error file_system_error(std::error_code const& error, std::filesystem::path const& path)
{
    return make_error(error.message() + ": " + path.string());
}

Result<std::string> read_whole_file(std::filesystem::path const& path)
{
    // Cleared first so a stale errno from earlier code is never reported; a 0 after a failure
    // falls back to EIO.
    errno = 0;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return file_system_error(errno ? errno : EIO, path);
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        content.append(buffer, got);
        // A short read ends the loop and ferror tells a read error from end of file, so an empty
        // file yields an empty string.
        if (got < sizeof buffer) {
            if (std::ferror(file.get()))
                return file_system_error(errno ? errno : EIO, path);
            break;
        }
    }
    return content;
}

Result<void> write_whole_file(std::filesystem::path const& path, std::string_view content)
{
    errno = 0;
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return file_system_error(errno ? errno : EIO, path);
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file.get()) != content.size())
        return file_system_error(errno ? errno : EIO, path);
    // fclose flushes; a failure there (a full disk) is a failed write too.
    if (std::fclose(file.release()) != 0)
        return file_system_error(errno ? errno : EIO, path);
    return {};
}

Result<void> write_file_replacing(fs::path const& path, std::string_view bytes)
{
    fs::path const folder = path.parent_path();
    if (!folder.empty())
        TRY_VOID(create_folders(folder));

    // Kept in the target's folder because a rename cannot move a file across file systems.
    fs::path temporary = folder / ("." + path.filename().string() + "." + unique_suffix() + ".part");
    errno = 0;
    // The 'x' flag makes fopen fail if the name already exists, instead of writing into another
    // writer's file.
    FilePtr file(std::fopen(temporary.c_str(), "wbx"));
    if (!file)
        return file_system_error(errno ? errno : EIO, path);

    // Closes the handle before removing the temporary, and reports the error under the target
    // path.
    auto discard = [&](int error_number) {
        file.reset();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return file_system_error(error_number ? error_number : EIO, path);
    };
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return discard(errno);
    // fclose flushes: a full disk shows up here.
    if (std::fclose(file.release()) != 0)
        return discard(errno);

    std::error_code error;
    // std::filesystem::rename replaces an existing regular file at the target.
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return file_system_error(error, path);
    }
    return {};
}

Result<void> create_folders(std::filesystem::path const& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        return file_system_error(error, path);
    // create_directories reports no error when the path exists as a file.
    if (!std::filesystem::is_directory(path, error))
        return file_system_error(ENOTDIR, path);
    return {};
}

bool entry_exists(fs::path const& path, EntryKind kind)
{
    std::error_code error;
    auto status = fs::status(path, error);
    if (error)
        return false;
    // status follows symlinks, so a link to a regular file counts as RegularFile, and a dangling
    // link counts as absent.
    return kind == EntryKind::RegularFile ? fs::is_regular_file(status) : fs::exists(status);
}

} // namespace zelvo
