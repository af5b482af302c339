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

// The script defining window.__ZELVO_AUTOMATION_SETTINGS__ from the variable's text: a JSON
// object whose members are among "apiBase", "webBase" and "updateFeedUrl", each an http(s)
// address. Anything else gives nothing, so a typo never silently points at the real server.
std::optional<std::string> automation_settings_script(std::string_view json_text);

} // namespace zelvo::app
