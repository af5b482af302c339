#pragma once

// Answers everything on the app's own scheme: a POST to "/__ipc/<command>" (the JSON arguments
// as body, the per-launch token in a header) is a bridge call; every other address is the page.

#include "app/staged_parts.h"
#include "bridge/command_table.h"
#include "platform/desktop_shell.h"

#include <functional>
#include <optional>
#include <string>

namespace zelvo::app {

inline constexpr char const* kAppOrigin = "app://localhost";
inline constexpr char const* kIpcPathPrefix = "/__ipc/";
inline constexpr char const* kIpcTokenHeader = "X-Zelvo-Ipc";
inline constexpr char const* kResultKindHeader = "X-Zelvo-Result";
// "<member>;<n>[;gzip]": the body is n bytes of JSON arguments followed by the UTF-8 text of
// that member, so a large text (a catalogue snapshot) is neither escaped by the page nor parsed
// here; with "gzip", that text as one gzip member (a seventh of the bytes to cross).
inline constexpr char const* kTextMemberHeader = "X-Zelvo-Text-Member";
inline constexpr char const* kGzipTextEncoding = "gzip";

// 32 random bytes as hex, from the OS random source.
std::string make_launch_token();

class AppSchemeHandler {
public:
    using PageServer = std::function<std::optional<platform::SchemeResponse>(platform::SchemeRequest const& request)>;

    AppSchemeHandler(bridge::Dispatcher const& dispatcher, std::string token, PageServer page_server);

    void handle(platform::SchemeRequest const& request, platform::SchemeResponder respond) const;

private:
    bridge::Dispatcher const& m_dispatcher;
    std::string m_token;
    PageServer m_page_server;
    mutable StagedParts m_staged; // the scheme's requests all arrive on the main thread
};

// The script injected into the top frame at document start: the bridge's address and token.
std::string bridge_bootstrap_script(std::string const& token);

// The script that hands target="_blank" links with web, mail and phone addresses to the opener.
std::string link_interception_script();

} // namespace zelvo::app
