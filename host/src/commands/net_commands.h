#pragma once

#include "bridge/command_table.h"
#include "net/http_client.h"

namespace zelvo::commands {

// The request an http_request call asks for: its time limit is timeoutSecs, 30 s when absent.
Result<net::HttpRequest> read_http_request(bridge::Args const& args);

// http_request on the relay lane, download_remote_bytes on the download lane.
void register_net_commands(bridge::CommandTable& table);

} // namespace zelvo::commands
