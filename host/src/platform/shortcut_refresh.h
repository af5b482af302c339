#pragma once

// Putting the company icon (and, on launchers still named after the executable, the company's
// display name) onto the program's shortcuts. Windows: .lnk files rewritten by a PowerShell
// script; Linux: .desktop launchers.

#include <filesystem>
#include <string>

namespace zelvo::platform {

struct ShortcutRefresh {
    std::filesystem::path install_dir; // holds the executable and company-icon.ico
    std::string binary_name;           // the executable's name without extension
    std::string display_name;          // trimmed; empty keeps every name
};

// Starts the refresh and returns at once. Its outcome is never reported: a missing icon or
// executable, an unreadable or read-only shortcut, all end quietly.
void start_shortcut_refresh(ShortcutRefresh request);

// Returns once every refresh started so far has ended: nothing is left writing into the
// launcher folders after it.
void wait_for_shortcut_refreshes();

} // namespace zelvo::platform
