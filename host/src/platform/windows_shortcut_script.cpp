/*
 * Holds the PowerShell shortcut script as text and builds the command-line arguments that run it.
 * The script only runs when both the executable and the icon exist. It sets the icon on .lnk files
 * whose target is the executable, and moves shortcuts with the base name it checks to the display
 * name when that file is free.
 */
#include "platform/windows_shortcut_script.h"

namespace zelvo::platform {

namespace {

// Errors are silenced throughout: a shortcut that cannot be read, saved or moved is skipped.
constexpr char const* kScript = R"PS(param(
    [Parameter(Mandatory = $true)][string]$InstallDir,
    [Parameter(Mandatory = $true)][string]$BinaryName,
    [string]$DisplayName = ""
)

$ErrorActionPreference = "SilentlyContinue"

$target = Join-Path $InstallDir ($BinaryName + ".exe")
$icon = Join-Path $InstallDir "company-icon.ico"
if (-not (Test-Path -LiteralPath $target) -or -not (Test-Path -LiteralPath $icon)) {
    exit 0
}

$iconLocation = $icon + ",0"
$shell = New-Object -ComObject WScript.Shell
$normalizedDisplayName = $DisplayName.Trim()

$roots = @(
    [Environment]::GetFolderPath("Desktop"),
    [Environment]::GetFolderPath("Programs"),
    [Environment]::GetFolderPath("CommonPrograms"),
    [Environment]::GetFolderPath("CommonDesktopDirectory")
)

foreach ($root in $roots) {
    if ([string]::IsNullOrWhiteSpace($root) -or -not (Test-Path -LiteralPath $root)) {
        continue
    }
    foreach ($file in Get-ChildItem -LiteralPath $root -Filter "*.lnk" -Recurse -File) {
        try {
            $shortcut = $shell.CreateShortcut($file.FullName)
            if ($shortcut.TargetPath -ieq $target) {
                $shortcut.IconLocation = $iconLocation
                $shortcut.Save()
            }
            if (-not [string]::IsNullOrWhiteSpace($normalizedDisplayName) -and $file.BaseName -ieq "ZelvoDesktop") {
                $newPath = Join-Path $file.DirectoryName ($normalizedDisplayName + ".lnk")
                if (-not (Test-Path -LiteralPath $newPath)) {
                    Move-Item -LiteralPath $file.FullName -Destination $newPath -Force
                }
            }
        } catch {
        }
    }
}

exit 0
)PS";

} // namespace

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view windows_shortcut_script() { return kScript; }

std::vector<std::string> windows_shortcut_script_arguments(std::filesystem::path const& script_path,
    std::filesystem::path const& install_dir, std::string const& binary_name, std::string const& display_name)
{
    // -ExecutionPolicy Bypass applies only to this PowerShell process, -NoProfile skips the user's
    // profile scripts, and every argument after -File's path goes to the script's parameters.
    std::vector<std::string> arguments { "-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File",
        script_path.string(), "-InstallDir", install_dir.string(), "-BinaryName", binary_name };
    // An empty name leaves -DisplayName out, so the script's default empty string applies and no
    // shortcut is moved.
    if (!display_name.empty()) {
        arguments.push_back("-DisplayName");
        arguments.push_back(display_name);
    }
    return arguments;
}

} // namespace zelvo::platform
