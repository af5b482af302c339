/*
 * Points the program's .desktop launchers at the install folder's icon, and renames launchers
 * still named after the binary to the display name. desktop_launcher_roots gathers the user's
 * desktop and the XDG applications folders. refresh_desktop_launchers first lists each root's
 * regular .desktop files, then hands each to refresh_one. refresh_one reads the file with GLib's
 * key file, edits only the main group, and replaces the file through a temporary and a rename.
 * start_shortcut_refresh runs this on a detached thread behind a static mutex, while a shared
 * counter lets wait_for_shortcut_refreshes block until every started refresh has ended.
 */
#include "platform/linux/shortcut_refresh_linux.h"

#include "platform/linux/glib_handles.h"

#include <glib.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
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

// The group that every Exec, Icon and Name lookup and edit uses; keys in other groups are only
// carried through.
constexpr char const* kMainGroup = "Desktop Entry";
constexpr std::string_view kLauncherExtension = ".desktop";

// Unset and empty variables both count as absent, so an empty XDG_DATA_HOME falls back to
// $HOME/.local/share just as an unset one does.
std::optional<std::string> env(char const* name)
{
    char const* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// Strips only spaces, tabs and carriage returns from both ends; newlines and other whitespace
// stay.
std::string_view trim(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Folds only A-Z, so any other bytes must match exactly; strings of different lengths fail before
// any comparison.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The user's desktop as user-dirs.dirs names it (GLib falls back to ~/Desktop). Read again on
// every refresh: the user may have moved it since start-up.
std::optional<fs::path> user_desktop_dir()
{
    // Without the reload, GLib keeps returning the directories it cached on first use.
    g_reload_user_special_dirs_cache();
    char const* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
    if (!desktop || !*desktop)
        return std::nullopt;
    return fs::path(desktop);
}

// The program an Exec value (already unescaped by the key file) runs: its first argument, with
// the Exec quoting undone.
std::string exec_program(std::string_view exec)
{
    std::string_view text = trim(exec);
    std::string program;
    // A quoted first argument ends at the next unescaped quote, e.g. "/opt/my app/run" --x gives
    // /opt/my app/run; an unterminated quote takes the rest of the text.
    if (!text.empty() && text.front() == '"') {
        for (std::size_t i = 1; i < text.size(); ++i) {
            // A backslash keeps the character after it; a lone backslash at the very end is kept
            // as it is.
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
    // Unquoted, the program runs up to the first space or tab, e.g. /usr/bin/tool %U gives
    // /usr/bin/tool; with neither, npos keeps the whole text.
    auto end = text.find_first_of(" \t");
    return std::string(text.substr(0, end));
}

// Comments, blank lines, other groups and translations are kept as they were.
GKeyFilePtr read_launcher(fs::path const& path)
{
    GKeyFilePtr launcher(g_key_file_new());
    GError* raw_error = nullptr;
    if (!g_key_file_load_from_file(launcher.get(), path.c_str(),
            static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS), &raw_error)) {
        // Held only so the error is freed; a missing, unreadable or malformed file yields null,
        // and the caller skips it.
        GErrorPtr error(raw_error);
        return nullptr;
    }
    return launcher;
}

std::optional<std::string> main_group_value(GKeyFile* launcher, char const* key)
{
    GError* raw_error = nullptr;
    // A missing group or key yields null, which is reported as nullopt after the error is freed.
    GCharPtr value(g_key_file_get_string(launcher, kMainGroup, key, &raw_error));
    GErrorPtr error(raw_error);
    if (!value)
        return std::nullopt;
    return std::string(value.get());
}

// Sets `key` in the main group and drops its translations ("Key[xx]"), so every language shows
// the new value. The key file escapes the value, so it stays on its line.
void set_main_group_value(GKeyFile* launcher, char const* key, std::string const& value)
{
    // Matches keys beginning with "Icon[" or "Name[", so variants like Name[de] are removed while
    // a different key such as NameX stays.
    std::string const translated = std::string(key) + "[";
    // The key list is a separate copy, so removing keys inside the loop does not disturb the walk.
    GStrvPtr keys(g_key_file_get_keys(launcher, kMainGroup, nullptr, nullptr));
    for (gchar** it = keys.get(); it && *it; ++it) {
        if (std::string_view(*it).substr(0, translated.size()) == translated)
            g_key_file_remove_key(launcher, kMainGroup, *it, nullptr);
    }
    g_key_file_set_string(launcher, kMainGroup, key, value.c_str());
}

// Replaces the launcher in one rename, keeping its permission bits (launchers on a desktop
// often need the executable bit).
bool write_launcher(fs::path const& path, GKeyFile* launcher)
{
    gsize length = 0;
    GCharPtr data(g_key_file_to_data(launcher, &length, nullptr));
    if (!data)
        return false;
    std::string_view const text(data.get(), length);
    struct stat info {};
    // The original's mode is read first; a launcher that cannot be stat'ed is left alone.
    if (::stat(path.c_str(), &info) != 0)
        return false;
    // The temporary sits beside the launcher, e.g. .app.desktop.refresh for app.desktop, so the
    // rename stays within one directory.
    fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".refresh");
    // O_NOFOLLOW makes open fail if the temporary name is a symbolic link; O_TRUNC discards
    // anything left there by an earlier run.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, info.st_mode & 07777);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    bool ok = true;
    // Short writes are resumed and EINTR is retried; a zero-byte or failed write ends the loop as
    // a failure.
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
    // fchmod sets the full mode that open's mode argument may have lost to the umask; both steps
    // run even after a failure, so the descriptor is always closed.
    ok = (::fchmod(fd, info.st_mode & 07777) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    // On any failure the temporary is removed and the launcher stays as it was.
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool runs_target(GKeyFile* launcher, fs::path const& target)
{
    auto exec = main_group_value(launcher, "Exec");
    if (!exec)
        return false;
    fs::path program = exec_program(*exec);
    // Only absolute Exec programs count; a bare name resolved through PATH never matches.
    if (!program.is_absolute())
        return false;
    // The lexical check matches spellings like /opt/app/../app/run; equivalent then matches
    // through links, and any error, such as a missing program file, counts as no match.
    if (program.lexically_normal() == target.lexically_normal())
        return true;
    std::error_code error;
    return fs::equivalent(program, target, error) && !error;
}

// A display name usable as a file name; Windows refuses the others when moving, too.
bool usable_file_name(std::string_view name)
{
    // Keeps the name plus .desktop within 255 bytes: a 247-byte name gives 255 and passes, a
    // 248-byte name gives 256 and fails.
    bool const has_control = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos && !has_control
        && name.size() + kLauncherExtension.size() <= 255;
}

// Moves without ever replacing an existing file.
bool move_if_free(fs::path const& from, fs::path const& to)
{
    std::error_code error;
    // An existing destination, even a dangling symlink, blocks the move, and so does any lookup
    // error other than not-found.
    if (fs::exists(fs::symlink_status(to, error)) || (error && error != std::errc::no_such_file_or_directory))
        return false;
    // RENAME_NOREPLACE has the kernel refuse an existing destination in the same step as the move.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only the "unsupported" errors fall through to a plain rename; EEXIST and every other error
    // end the move.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0; // file systems without RENAME_NOREPLACE
}

void refresh_one(fs::path const& path, ShortcutRefresh const& request, fs::path const& target, fs::path const& icon)
{
    auto launcher = read_launcher(path);
    if (!launcher)
        return;
    // The icon is written only when it differs, so an up-to-date launcher is not rewritten; a
    // failed write is ignored.
    if (runs_target(launcher.get(), target)) {
        auto current = main_group_value(launcher.get(), "Icon");
        if (!current || *current != icon.string()) {
            set_main_group_value(launcher.get(), "Icon", icon.string());
            write_launcher(path, launcher.get());
        }
    }

    // The rename does not depend on Exec: with binary app and display name My App, APP.desktop
    // becomes My App.desktop.
    std::string const stem = path.stem().string();
    if (request.display_name.empty() || !equals_ignoring_ascii_case(stem, request.binary_name)
        || !usable_file_name(request.display_name))
        return;
    fs::path moved = path.parent_path() / (request.display_name + std::string(kLauncherExtension));
    // If the destination is taken, the launcher keeps its old file name and its Name.
    if (!move_if_free(path, moved))
        return;
    // The file name is not what menus show: the launcher's Name is.
    auto renamed = read_launcher(moved);
    // Reread from the new path; a launcher without a main group is moved but gets no Name.
    if (renamed && g_key_file_has_group(renamed.get(), kMainGroup)) {
        set_main_group_value(renamed.get(), "Name", request.display_name);
        write_launcher(moved, renamed.get());
    }
}

std::vector<fs::path> launchers_below(fs::path const& root)
{
    std::vector<fs::path> found;
    std::error_code error;
    // Unreadable subfolders are skipped; any other error on opening or advancing ends the listing
    // with what was found so far.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code status_error;
        auto status = it->symlink_status(status_error);
        if (status_error || !fs::is_regular_file(status))
            continue; // symlinked launchers belong to someone else
        // The extension comparison is case-sensitive, so APP.DESKTOP is ignored.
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
    // The desktop is looked up only when HOME is set.
    if (home) {
        if (auto desktop = user_desktop_dir())
            candidates.push_back(*desktop);
    }
    if (auto data_home = env("XDG_DATA_HOME"))
        candidates.push_back(fs::path(*data_home) / "applications");
    else if (home)
        candidates.push_back(fs::path(*home) / ".local/share/applications");
    // An unset or empty XDG_DATA_DIRS takes this default; empty entries, as in a::b, are skipped.
    std::string data_dirs = env("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share");
    std::stringstream stream(data_dirs);
    std::string dir;
    while (std::getline(stream, dir, ':')) {
        if (!dir.empty())
            candidates.push_back(fs::path(dir) / "applications");
    }

    // Missing folders drop out and duplicates keep their first position: with
    // XDG_DATA_HOME=/usr/share and the default dirs, /usr/share/applications appears once, ahead
    // of /usr/local/share/applications.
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
    // Unless both the executable and the icon exist, nothing is touched; an error while checking
    // counts as missing.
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
    // Raised before a worker thread exists and lowered after its work, so a waiter never sees zero
    // while a refresh is pending.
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
        // Notifies after unlocking; waiters recheck count under the mutex, so a wake-up before
        // zero just sends them back to waiting.
        ended.notify_all();
    }
};

RunningRefreshes& running_refreshes()
{
    // A function-local static, so the first call initializes it once even when threads race.
    static RunningRefreshes running;
    return running;
}

} // namespace

void start_shortcut_refresh(ShortcutRefresh request)
{
    auto& running = running_refreshes();
    // Counted before the thread starts, so a wait right after this call already includes this
    // refresh.
    running.start();
    try {
        // The capture of running by reference stays valid after this function returns, because the
        // object is static.
        std::thread([request = std::move(request), &running] {
            {
                // Two refreshes in a row must not rename the same launcher at once.
                static std::mutex one_at_a_time;
                std::lock_guard lock(one_at_a_time);
                try {
                    // The roots are gathered on the worker thread inside the lock; every exception
                    // is swallowed, so end() always runs.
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
    // Blocks until the count is zero; refreshes started during the wait also hold it off.
    running.ended.wait(lock, [&] { return running.count == 0; });
}

} // namespace zelvo::platform
