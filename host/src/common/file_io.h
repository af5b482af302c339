#pragma once

// Whole-file reads and writes with the file system's own error texts, and the one existence
// check every area uses.

#include "common/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvo {

// "<system text>: <path>", e.g. "Permission denied: /opt/app/company-profile.json".
Error file_system_error(int error_number, std::filesystem::path const& path);
Error file_system_error(std::error_code const& error, std::filesystem::path const& path);

Result<std::string> read_whole_file(std::filesystem::path const& path);

// Creates or truncates the file and writes `content` as its whole content.
Result<void> write_whole_file(std::filesystem::path const& path, std::string_view content);

// Never leaves a half-written file at the target: creates the missing folders above `path`,
// writes `bytes` to a temporary file in the same folder, which then replaces the target in one
// rename. Failures carry the file system's text; the target is then left as it was.
Result<void> write_file_replacing(std::filesystem::path const& path, std::string_view bytes);

Result<void> create_folders(std::filesystem::path const& path);

enum class EntryKind {
    Any,         // its metadata can be read: a folder counts as much as a file
    RegularFile, // a regular file, or a symlink to one
};

// Whether `path` names an entry of that kind; an error reading it counts as absent.
bool entry_exists(std::filesystem::path const& path, EntryKind kind = EntryKind::Any);

} // namespace zelvo
