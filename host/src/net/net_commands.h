#pragma once

#include "app/app_services.h"
#include "bridge/command_table.h"

namespace zelvo::net {

// http_request and download_remote_bytes, both on the worker pool.
void register_net_commands(bridge::CommandTable& table, app::AppServices& services);

} // namespace zelvo::net
