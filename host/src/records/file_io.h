#pragma once

// Whole-file reads and writes with the file system's own error texts.

#include "common/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvo::records {

// "<system text>: <path>", e.g. "Permission denied: /opt/app/company-profile.json".
Error file_system_error(int error_number, std::filesystem::path const& path);
Error file_system_error(std::error_code const& error, std::filesystem::path const& path);

Result<std::string> read_whole_file(std::filesystem::path const& path);

// Creates or truncates the file and writes `content` as its whole content.
Result<void> write_whole_file(std::filesystem::path const& path, std::string_view content);

Result<void> create_folders(std::filesystem::path const& path);

} // namespace zelvo::records
