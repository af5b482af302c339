#pragma once

// The Linux side of the shortcut refresh: .desktop launchers stand in for .lnk shortcuts.
// Exposed so tests can run one refresh against a temporary home folder and wait for it.

#include "platform/shortcut_refresh.h"

#include <filesystem>
#include <vector>

namespace zelvo::platform {

// Where launchers live, in this order: the user's desktop (XDG_DESKTOP_DIR, else ~/Desktop),
// the user's applications folder ($XDG_DATA_HOME/applications), then the system-wide ones
// ($XDG_DATA_DIRS/applications). Folders that do not exist are left out.
std::vector<std::filesystem::path> desktop_launcher_roots();

// One refresh, synchronously. Needs <install_dir>/<binary_name> and
// <install_dir>/company-icon.ico to exist; otherwise does nothing. In every root, recursively:
// a launcher whose Exec runs the executable gets Icon=<the ICO>; then, with a display name, a
// launcher whose file name (without .desktop) is the binary name in any letter case moves to
// "<display name>.desktop" and shows that name, unless that file already exists.
void refresh_desktop_launchers(ShortcutRefresh const& request, std::vector<std::filesystem::path> const& roots);

} // namespace zelvo::platform
