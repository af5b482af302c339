#pragma once

#include "app/app_services.h"
#include "bridge/command_table.h"

namespace zelvo::cache {

// The file cache, its download, the brand assets and the company icon.
void register_cache_commands(bridge::CommandTable& table, app::AppServices& services);

} // namespace zelvo::cache
