#pragma once

#include "bridge/command_table.h"

#include <string_view>

namespace zelvo::platform {
class DesktopShell;
}

namespace zelvo::commands {

// Shell services the page calls directly: window title, version, opener, exit and restart.
// `shell` is the slot filled once the window exists; it must outlive the table.
void register_shell_commands(bridge::CommandTable& table, platform::DesktopShell* const& shell);

// Addresses the opener accepts: mailto, tel and http(s), each followed by a word character.
bool opener_allows(std::string_view url);

} // namespace zelvo::commands
