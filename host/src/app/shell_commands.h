#pragma once

#include "app/app_services.h"
#include "bridge/command_table.h"

#include <string_view>

namespace zelvo::app {

// Shell services the page calls directly: window title, version, opener, exit and restart.
void register_shell_commands(bridge::CommandTable& table, AppServices& services);

// Addresses the opener accepts: mailto, tel and http(s), each followed by a word character.
bool opener_allows(std::string_view url);

} // namespace zelvo::app
