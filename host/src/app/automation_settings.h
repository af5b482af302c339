#pragma once

// Under WebDriver automation only, the end-to-end tests point the page at their own stand-in
// catalogue server, which listens on a port picked at run time: the server addresses are
// build settings compiled into the page, so the override travels in the environment variable
// ZELVO_AUTOMATION_SETTINGS and reaches the page as a script injected into its top frame.

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::app {

inline constexpr char const* kAutomationSettingsVariable = "ZELVO_AUTOMATION_SETTINGS";
// The tests' https stand-in certificate (PEM), trusted by the updater instead of the system's.
inline constexpr char const* kAutomationCaFileVariable = "ZELVO_AUTOMATION_CA_FILE";
// A throwaway root the updater installs its package into instead of the system.
inline constexpr char const* kAutomationPackageRootVariable = "ZELVO_AUTOMATION_PACKAGE_ROOT";

// The script defining window.__ZELVO_AUTOMATION_SETTINGS__ from the variable's text: a JSON
// object whose members are among "apiBase", "webBase" and "updateFeedUrl", each an http(s)
// address. Anything else gives nothing, so a typo never silently points at the real server.
std::optional<std::string> automation_settings_script(std::string_view json_text);

// The "updateFeedUrl" of an accepted settings text, for the host's own updater.
std::optional<std::string> automation_feed_url(std::string_view json_text);

} // namespace zelvo::app
