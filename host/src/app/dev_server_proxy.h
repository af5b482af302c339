#pragma once

// Development only: the page is fetched from the Vite development server and served under the
// app's own scheme, so it keeps the same origin (and bridge) as the embedded page.

#include "platform/desktop_shell.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::app {

enum class BuildKind {
    Release,
    Development,
};

// The development server to take the page from: the environment's ZELVO_DEV_URL, else the one
// configured at build time; empty for the embedded page. Only a development build has one, so
// an installed program never loads its page (and bridge) from elsewhere.
std::string development_server_url(BuildKind build, std::string_view configured, char const* from_environment);

std::optional<platform::SchemeResponse> fetch_from_dev_server(std::string const& dev_base_url,
    std::string const& path_and_query);

} // namespace zelvo::app
