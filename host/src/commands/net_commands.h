#pragma once

#include "bridge/command_table.h"

namespace zelvo::commands {

// http_request on the relay lane, download_remote_bytes on the download lane.
void register_net_commands(bridge::CommandTable& table);

} // namespace zelvo::commands
