#pragma once

// The PowerShell script that refreshes .lnk shortcuts on Windows, and how it is started.
// Plain text and arguments, so they can be built and checked on any system.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::platform {

inline constexpr char const* kShortcutScriptFileName = "zelvo-refresh-shortcut-icons.ps1";

// The script, rewritten to the temporary folder before every run.
std::string_view windows_shortcut_script();

// Arguments after "powershell": the script path, the install folder, the binary name and,
// only when the display name (already trimmed by the caller) is not empty, "-DisplayName"
// and that name.
std::vector<std::string> windows_shortcut_script_arguments(std::filesystem::path const& script_path,
    std::filesystem::path const& install_dir, std::string const& binary_name, std::string const& display_name);

} // namespace zelvo::platform
