/*
 * Validates the automation settings text and turns it into an injected script; automation_feed_url
 * reruns that same validation before extracting the feed address.
 */
#include "app/automation_settings.h"

#include "common/json.h"

#include <array>
#include <string>

namespace zelvo::app {

std::optional<std::string> automation_settings_script(std::string_view json_text)
{
    static constexpr std::array<std::string_view, 3> kServerSettings { "apiBase", "webBase", "updateFeedUrl" };
    auto parsed = Json::parse(json_text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || parsed.empty())
        return std::nullopt;
    for (auto const& [name, value] : parsed.items()) {
        bool known = false;
        for (auto setting : kServerSettings)
            known = known || name == setting;
        if (!known || !value.is_string())
            return std::nullopt;
        auto const& address = value.get_ref<std::string const&>();
        if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0)
            return std::nullopt;
    }
    // dump re-serialises the parsed object, so the script embeds JSON rather than the variable's
    // raw text.
    return "Object.defineProperty(window, '__ZELVO_AUTOMATION_SETTINGS__', { value: Object.freeze(" + parsed.dump()
        + "), writable: false, configurable: false, enumerable: false });";
}

std::optional<std::string> automation_feed_url(std::string_view json_text)
{
    // Reusing the check keeps one set of acceptance rules; an accepted text may still lack
    // updateFeedUrl, which gives nothing.
    if (!automation_settings_script(json_text))
        return std::nullopt;
    auto parsed = Json::parse(json_text, nullptr, false);
    auto it = parsed.find("updateFeedUrl");
    if (it == parsed.end())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace zelvo::app
