#pragma once

#include "app/app_services.h"
#include "bridge/command_table.h"

namespace zelvo::app {

// The composition root of the command table: each area's adapter gets the parts of `services`
// it needs, which must outlive the table.
void register_all_commands(bridge::CommandTable& table, AppServices& services);

} // namespace zelvo::app
