#pragma once

// Per-user folders. On Windows these are %APPDATA%, %LOCALAPPDATA% and friends; on Linux
// $APPDATA / $LOCALAPPDATA when set (tests and migrated setups), else the XDG folders.

#include <filesystem>
#include <functional>
#include <optional>

namespace zelvo::platform {

// Roaming application data (Windows %APPDATA%; Linux $APPDATA, else $XDG_CONFIG_HOME, else ~/.config).
std::optional<std::filesystem::path> roaming_data_dir();

// Local application data (Windows %LOCALAPPDATA%; Linux $LOCALAPPDATA, else $XDG_DATA_HOME, else ~/.local/share).
std::optional<std::filesystem::path> local_data_dir();

// Per-user cache folder (Linux $XDG_CACHE_HOME, else ~/.cache).
std::optional<std::filesystem::path> cache_dir();

// The running executable's full path, and the folder holding it.
std::optional<std::filesystem::path> executable_path();
std::optional<std::filesystem::path> executable_dir();

// Folder for temporary files.
std::filesystem::path temp_dir();

// The per-user data folders as lookups a command adapter runs when called, so the environment
// is read at that moment (tests point it elsewhere).
struct UserFolders {
    std::function<std::optional<std::filesystem::path>()> roaming_data;
    std::function<std::optional<std::filesystem::path>()> local_data;
};

inline UserFolders system_user_folders() { return { roaming_data_dir, local_data_dir }; }

} // namespace zelvo::platform
