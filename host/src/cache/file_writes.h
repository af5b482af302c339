#pragma once

// Whole-file writes that never leave a half-written file at the target: the bytes go to a
// temporary file in the same folder, which then replaces the target in one rename.

#include "common/result.h"

#include <filesystem>
#include <string_view>

namespace zelvo::cache {

// Creates the missing folders above `path`, then writes `bytes` as the file's whole content.
// Failures carry the file system's text; the target is then left as it was.
Result<void> write_file_replacing(std::filesystem::path const& path, std::string_view bytes);

} // namespace zelvo::cache
