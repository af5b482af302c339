#pragma once

// Development only: the page is fetched from the Vite development server and served under the
// app's own scheme, so it keeps the same origin (and bridge) as the embedded page.

#include "platform/desktop_shell.h"

#include <optional>
#include <string>

namespace zelvo::app {

std::optional<platform::SchemeResponse> fetch_from_dev_server(std::string const& dev_base_url,
    std::string const& path_and_query);

} // namespace zelvo::app
