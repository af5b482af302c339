/*
 * Wraps stdio whole-file reads and writes, plus folder creation, turning each failure into an
 * Error made of the system's message and the path. Open files are held in a unique_ptr that closes
 * them on early returns. A successful write closes its file explicitly, so a failed flush is still
 * reported.
 */
#include "records/file_io.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace zelvo::records {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

Error file_system_error(int error_number, std::filesystem::path const& path)
{
    // Wraps the errno value in the generic category, so the message is the standard text for that
    // error number.
    return file_system_error(std::error_code(error_number, std::generic_category()), path);
}

Error file_system_error(std::error_code const& error, std::filesystem::path const& path)
{
    return make_error(error.message() + ": " + path.string());
}

Result<std::string> read_whole_file(std::filesystem::path const& path)
{
    // errno is cleared first, so a fopen that fails without setting it reports EIO rather than a
    // stale value.
    errno = 0;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return file_system_error(errno ? errno : EIO, path);
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        content.append(buffer, got);
        // A short read means end of file or an error, and ferror tells them apart; a file exactly
        // 64 KiB long ends with one zero-byte read.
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
    // Empty content skips fwrite, so the file is just created or truncated.
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file.get()) != content.size())
        return file_system_error(errno ? errno : EIO, path);
    // fclose flushes; a failure there (a full disk) is a failed write too.
    if (std::fclose(file.release()) != 0)
        return file_system_error(errno ? errno : EIO, path);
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

} // namespace zelvo::records
