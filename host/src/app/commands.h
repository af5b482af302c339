#pragma once

#include "app/app_services.h"
#include "bridge/command_table.h"

namespace zelvo::app {

// The composition root of the command table: every area registers its commands here.
void register_all_commands(bridge::CommandTable& table, AppServices& services);

} // namespace zelvo::app
