#pragma once

#include "bridge/command_table.h"
#include "net/http_client.h"

namespace zelvo::commands {

// The request an http_request call asks for: its time limit is timeoutSecs, 30 s when absent.
Result<net::HttpRequest> read_http_request(bridge::Args const& args);

// http_request and download_remote_bytes, both on the worker pool.
void register_net_commands(bridge::CommandTable& table);

} // namespace zelvo::commands
