/*
 * Resolves per-user folders from environment variables, falling back to paths under HOME, and
 * finds the running program through /proc/self/exe. Each folder checks its variables in a fixed
 * order and takes the first that is set and non-empty; roaming data, for example, tries APPDATA,
 * then XDG_CONFIG_HOME, then HOME/.config. An unset or empty HOME, or an unreadable link, yields
 * no path, while temp_dir always returns one and uses /tmp when the standard query fails.
 */
#include "platform/known_folders.h"

#include <cstdlib>
#include <system_error>

namespace zelvo::platform {

namespace {

std::optional<std::filesystem::path> env_path(char const* name)
{
    char const* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> home_relative(char const* relative)
{
    auto home = env_path("HOME");
    if (!home)
        return std::nullopt;
    return *home / relative;
}

} // namespace

std::optional<std::filesystem::path> roaming_data_dir()
{
    if (auto p = env_path("APPDATA"))
        return p;
    if (auto p = env_path("XDG_CONFIG_HOME"))
        return p;
    return home_relative(".config");
}

std::optional<std::filesystem::path> local_data_dir()
{
    if (auto p = env_path("LOCALAPPDATA"))
        return p;
    if (auto p = env_path("XDG_DATA_HOME"))
        return p;
    return home_relative(".local/share");
}

std::optional<std::filesystem::path> cache_dir()
{
    if (auto p = env_path("XDG_CACHE_HOME"))
        return p;
    return home_relative(".cache");
}

std::optional<std::filesystem::path> executable_path()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> executable_dir()
{
    auto exe = executable_path();
    if (!exe)
        return std::nullopt;
    return exe->parent_path();
}

std::filesystem::path temp_dir()
{
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : dir;
}

} // namespace zelvo::platform
