#pragma once

#include "bridge/command_table.h"

namespace zelvo::commands {

// http_request and download_remote_bytes, both on the worker pool.
void register_net_commands(bridge::CommandTable& table);

} // namespace zelvo::commands
