#include "platform/linux/shortcut_refresh_linux.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace zelvo::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMainGroup = "[Desktop Entry]";
constexpr std::string_view kLauncherExtension = ".desktop";

std::optional<std::string> env(char const* name)
{
    char const* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

std::string_view trim(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// XDG_DESKTOP_DIR from user-dirs.dirs: "$HOME/Desktop" or an absolute path, in quotes.
std::optional<fs::path> desktop_dir_from_user_dirs(fs::path const& home)
{
    fs::path config = env("XDG_CONFIG_HOME").value_or((home / ".config").string());
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        std::string_view text = trim(line);
        constexpr std::string_view key = "XDG_DESKTOP_DIR=";
        if (text.substr(0, key.size()) != key)
            continue;
        text.remove_prefix(key.size());
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        if (text.substr(0, 6) == "$HOME/")
            return home / std::string(text.substr(6));
        if (text == "$HOME")
            return home;
        if (!text.empty() && text.front() == '/')
            return fs::path(std::string(text));
    }
    return std::nullopt;
}

// Value escapes of the desktop entry format: \s \n \t \r \\.
std::string unescape_value(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        char next = value[++i];
        switch (next) {
        case 's': out.push_back(' '); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        default: out.push_back(next); break;
        }
    }
    return out;
}

// Written values must stay on their line: a display name holding a line break must not be
// able to add keys (such as another Exec) to the launcher.
std::string escape_value(std::string_view value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c); break;
        }
    }
    if (!out.empty() && out.front() == ' ')
        out.replace(0, 1, "\\s");
    return out;
}

// The program an Exec line runs: its first argument, with the format's quoting undone.
std::string exec_program(std::string_view exec)
{
    std::string command = unescape_value(exec);
    std::string_view text = trim(command);
    std::string program;
    if (!text.empty() && text.front() == '"') {
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                program.push_back(text[++i]);
            } else if (text[i] == '"') {
                break;
            } else {
                program.push_back(text[i]);
            }
        }
        return program;
    }
    auto end = text.find_first_of(" \t");
    return std::string(text.substr(0, end));
}

struct Launcher {
    std::vector<std::string> lines;
};

std::optional<Launcher> read_launcher(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Launcher launcher;
    std::string line;
    while (std::getline(in, line))
        launcher.lines.push_back(line);
    if (in.bad())
        return std::nullopt;
    return launcher;
}

// The key of a "key=value" line ("Name[pt_BR]" included), or nothing.
std::optional<std::string_view> key_of(std::string_view line)
{
    auto equals = line.find('=');
    if (equals == std::string_view::npos || trim(line).substr(0, 1) == "#")
        return std::nullopt;
    return trim(line.substr(0, equals));
}

std::optional<std::string> main_group_value(Launcher const& launcher, std::string_view key)
{
    bool in_main = false;
    for (auto const& line : launcher.lines) {
        std::string_view text = trim(line);
        if (!text.empty() && text.front() == '[') {
            in_main = text == kMainGroup;
            continue;
        }
        if (!in_main)
            continue;
        if (auto found = key_of(text); found && *found == key)
            return std::string(trim(text.substr(text.find('=') + 1)));
    }
    return std::nullopt;
}

// Sets `key` in the main group and drops its translations ("Key[xx]"), so every language shows
// the new value.
void set_main_group_value(Launcher& launcher, std::string_view key, std::string_view value)
{
    std::string const line_text = std::string(key) + "=" + escape_value(value);
    std::vector<std::string> out;
    bool in_main = false, seen_main = false, written = false;
    for (auto const& line : launcher.lines) {
        std::string_view text = trim(line);
        if (!text.empty() && text.front() == '[') {
            if (in_main && !written) {
                out.push_back(line_text);
                written = true;
            }
            in_main = text == kMainGroup;
            seen_main = seen_main || in_main;
            out.push_back(line);
            continue;
        }
        if (in_main) {
            if (auto found = key_of(text)) {
                if (*found == key) {
                    if (!written)
                        out.push_back(line_text);
                    written = true;
                    continue;
                }
                if (found->size() > key.size() && found->substr(0, key.size()) == key && (*found)[key.size()] == '[')
                    continue;
            }
        }
        out.push_back(line);
    }
    if (seen_main && !written)
        out.push_back(line_text);
    launcher.lines = std::move(out);
}

std::string launcher_text(Launcher const& launcher)
{
    std::string text;
    for (auto const& line : launcher.lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// Replaces the launcher in one rename, keeping its permission bits (launchers on a desktop
// often need the executable bit).
bool write_launcher(fs::path const& path, Launcher const& launcher)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".refresh");
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, info.st_mode & 07777);
    if (fd < 0)
        return false;
    std::string const text = launcher_text(launcher);
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ok = (::fchmod(fd, info.st_mode & 07777) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool runs_target(Launcher const& launcher, fs::path const& target)
{
    auto exec = main_group_value(launcher, "Exec");
    if (!exec)
        return false;
    fs::path program = exec_program(*exec);
    if (!program.is_absolute())
        return false;
    if (program.lexically_normal() == target.lexically_normal())
        return true;
    std::error_code error;
    return fs::equivalent(program, target, error) && !error;
}

// A display name usable as a file name; Windows refuses the others when moving, too.
bool usable_file_name(std::string_view name)
{
    bool const has_control = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos && !has_control
        && name.size() + kLauncherExtension.size() <= 255;
}

// Moves without ever replacing an existing file.
bool move_if_free(fs::path const& from, fs::path const& to)
{
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error)) || (error && error != std::errc::no_such_file_or_directory))
        return false;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0; // file systems without RENAME_NOREPLACE
}

void refresh_one(fs::path const& path, ShortcutRefresh const& request, fs::path const& target, fs::path const& icon)
{
    auto launcher = read_launcher(path);
    if (!launcher)
        return;
    if (runs_target(*launcher, target)) {
        auto current = main_group_value(*launcher, "Icon");
        if (!current || unescape_value(*current) != icon.string()) {
            set_main_group_value(*launcher, "Icon", icon.string());
            write_launcher(path, *launcher);
        }
    }

    std::string const stem = path.stem().string();
    if (request.display_name.empty() || !equals_ignoring_ascii_case(stem, request.binary_name)
        || !usable_file_name(request.display_name))
        return;
    fs::path moved = path.parent_path() / (request.display_name + std::string(kLauncherExtension));
    if (!move_if_free(path, moved))
        return;
    // The file name is not what menus show: the launcher's Name is.
    if (auto renamed = read_launcher(moved)) {
        set_main_group_value(*renamed, "Name", request.display_name);
        write_launcher(moved, *renamed);
    }
}

std::vector<fs::path> launchers_below(fs::path const& root)
{
    std::vector<fs::path> found;
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code status_error;
        auto status = it->symlink_status(status_error);
        if (status_error || !fs::is_regular_file(status))
            continue; // symlinked launchers belong to someone else
        if (it->path().extension() == kLauncherExtension)
            found.push_back(it->path());
    }
    return found;
}

} // namespace

std::vector<fs::path> desktop_launcher_roots()
{
    std::vector<fs::path> candidates;
    auto home = env("HOME");
    if (home) {
        fs::path home_path(*home);
        candidates.push_back(desktop_dir_from_user_dirs(home_path).value_or(home_path / "Desktop"));
    }
    if (auto data_home = env("XDG_DATA_HOME"))
        candidates.push_back(fs::path(*data_home) / "applications");
    else if (home)
        candidates.push_back(fs::path(*home) / ".local/share/applications");
    std::string data_dirs = env("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share");
    std::stringstream stream(data_dirs);
    std::string dir;
    while (std::getline(stream, dir, ':')) {
        if (!dir.empty())
            candidates.push_back(fs::path(dir) / "applications");
    }

    std::vector<fs::path> roots;
    for (auto const& candidate : candidates) {
        std::error_code error;
        if (!fs::is_directory(candidate, error))
            continue;
        if (std::find(roots.begin(), roots.end(), candidate) == roots.end())
            roots.push_back(candidate);
    }
    return roots;
}

void refresh_desktop_launchers(ShortcutRefresh const& request, std::vector<fs::path> const& roots)
{
    fs::path const target = request.install_dir / request.binary_name;
    fs::path const icon = request.install_dir / "company-icon.ico";
    std::error_code error;
    if (!fs::exists(target, error) || !fs::exists(icon, error))
        return;
    for (auto const& root : roots) {
        // Listed first: renaming while a directory iterator runs may show a file twice.
        for (auto const& path : launchers_below(root))
            refresh_one(path, request, target, icon);
    }
}

namespace {

// Refreshes started and not yet ended.
struct RunningRefreshes {
    std::mutex mutex;
    std::condition_variable ended;
    int count { 0 };

    void start()
    {
        std::lock_guard lock(mutex);
        ++count;
    }
    void end()
    {
        {
            std::lock_guard lock(mutex);
            --count;
        }
        ended.notify_all();
    }
};

RunningRefreshes& running_refreshes()
{
    static RunningRefreshes running;
    return running;
}

} // namespace

void start_shortcut_refresh(ShortcutRefresh request)
{
    auto& running = running_refreshes();
    running.start();
    try {
        std::thread([request = std::move(request), &running] {
            {
                // Two refreshes in a row must not rename the same launcher at once.
                static std::mutex one_at_a_time;
                std::lock_guard lock(one_at_a_time);
                try {
                    refresh_desktop_launchers(request, desktop_launcher_roots());
                } catch (...) {
                }
            }
            running.end();
        }).detach();
    } catch (...) {
        // No thread, no refresh: the shortcuts keep what they had.
        running.end();
    }
}

void wait_for_shortcut_refreshes()
{
    auto& running = running_refreshes();
    std::unique_lock lock(running.mutex);
    running.ended.wait(lock, [&] { return running.count == 0; });
}

} // namespace zelvo::platform
