/*
 * Keeps per-route test faults behind a mutex and turns command-line text or control JSON into
 * checked Fault values. Both parsers fill the caller's route and fault, then pass through the same
 * check, so a flag and a control request obey the same ranges. FaultInjector::set stores an entry,
 * or removes it when the fault would change nothing. take looks up the exact route, falls back to
 * the "*" entry, and counts the request against a limited times budget, dropping the entry when
 * that budget reaches zero. describe returns the current map as JSON in sorted route order.
 */
#include "fault_injector.h"

#include <charconv>

namespace zelvo::catalog_server {

namespace {

// Accepted route names, with "*" as the wildcard that take falls back to. The error text in check
// repeats this list, so the two must change together.
constexpr std::string_view routes[] = { "*", "root", "companies", "categories", "products", "plate", "login", "register",
    "media", "manuals", "feed", "package", "site" };

// Parses the whole string as an integer. Trailing characters, an empty string or a value out of
// int range give nullopt, so "2000ms" is refused rather than read as 2000.
std::optional<int> parse_int(std::string_view text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Range rules shared by both parsers. Returns the message for the first rule broken, or nullopt
// when all hold. status is only checked in Status mode, because other modes do not use it. times
// accepts -1 (no limit) or any positive count, so 0 and -5 are refused.
std::optional<std::string> check(std::string const& route, Fault const& fault)
{
    if (!is_fault_route(route))
        return "unknown route \"" + route + "\" (use *, root, companies, categories, products, plate, login, register, media, manuals, feed, package or site)";
    if (fault.mode == FaultMode::Status && (fault.status < 100 || fault.status > 599))
        return "status must lie between 100 and 599";
    if (fault.delay_ms < 0 || fault.delay_ms > 600000)
        return "delay must lie between 0 and 600000 ms";
    if (fault.times == 0 || fault.times < -1)
        return "times must be a positive count (or absent for every request)";
    return std::nullopt;
}

}

// "delay" maps to None because a delay is carried by delay_ms rather than by a mode of its own:
// "products:delay:2000" yields mode None with delay_ms 2000.
std::optional<FaultMode> fault_mode_from_name(std::string_view name)
{
    if (name == "none" || name == "delay")
        return FaultMode::None;
    if (name == "status")
        return FaultMode::Status;
    if (name == "malformed")
        return FaultMode::Malformed;
    if (name == "drop")
        return FaultMode::Drop;
    if (name == "endless")
        return FaultMode::Endless;
    if (name == "chunked")
        return FaultMode::Chunked;
    return std::nullopt;
}

// Inverse of fault_mode_from_name, except that "delay" never comes back out. The final return
// covers values outside the enum.
std::string_view fault_mode_name(FaultMode mode)
{
    switch (mode) {
    case FaultMode::None: return "none";
    case FaultMode::Status: return "status";
    case FaultMode::Malformed: return "malformed";
    case FaultMode::Drop: return "drop";
    case FaultMode::Endless: return "endless";
    case FaultMode::Chunked: return "chunked";
    }
    return "none";
}

bool is_fault_route(std::string_view route)
{
    for (auto name : routes) {
        if (name == route)
            return true;
    }
    return false;
}

// A fault of mode None with no delay has no effect, so setting one deletes the route's entry; this
// clears a single route without clear. Any other fault replaces the entry whole, which also resets
// any times count left.
void FaultInjector::set(std::string const& route, Fault fault)
{
    std::lock_guard lock(m_mutex);
    if (fault.mode == FaultMode::None && fault.delay_ms == 0)
        m_faults.erase(route);
    else
        m_faults[route] = fault;
}

void FaultInjector::clear()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// The exact route is tried first, then "*", so a route-specific fault hides the wildcard. The copy
// is taken before the count drops, so a fault with times 1 is returned once and then removed.
// times -1 never reaches zero, and the entry stays until set or clear removes it.
std::optional<Fault> FaultInjector::take(std::string const& route)
{
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find(route);
    if (it == m_faults.end())
        it = m_faults.find("*");
    if (it == m_faults.end())
        return std::nullopt;
    Fault fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0)
        m_faults.erase(it);
    return fault;
}

// Snapshot for the control routes. Keys come out in std::map order, which is sorted by route name.
nlohmann::ordered_json FaultInjector::describe() const
{
    std::lock_guard lock(m_mutex);
    auto out = nlohmann::ordered_json::object();
    for (auto const& [route, fault] : m_faults) {
        out[route] = { { "mode", fault_mode_name(fault.mode) }, { "status", fault.status }, { "delayMs", fault.delay_ms },
            { "times", fault.times } };
    }
    return out;
}

// Splits at the first two colons: "products:status:503" gives route "products", mode "status" and
// value "503", while "media:drop" has no value. Everything after the second colon is the value, so
// "a:status:5:0" fails the integer parse. route and fault are overwritten even when an error is
// returned.
std::optional<std::string> parse_fault_option(std::string_view text, std::string& route, Fault& fault)
{
    auto first = text.find(':');
    if (first == std::string_view::npos)
        return "expected route:mode[:value], got \"" + std::string(text) + "\"";
    route = std::string(text.substr(0, first));
    auto rest = text.substr(first + 1);
    auto second = rest.find(':');
    auto mode_name = rest.substr(0, second);
    auto value = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);
    // Resets the fault so a reused Fault does not keep the status, delay or times of an earlier
    // option; times goes back to -1.
    fault = Fault {};
    if (mode_name == "delay") {
        auto ms = parse_int(value);
        if (!ms)
            return "delay needs a number of milliseconds, as in products:delay:2000";
        fault.delay_ms = *ms;
    } else if (auto mode = fault_mode_from_name(mode_name)) {
        fault.mode = *mode;
        if (*mode == FaultMode::Status) {
            auto status = parse_int(value);
            if (!status)
                return "status needs a number, as in products:status:503";
            fault.status = *status;
        } else if (!value.empty()) {
            return "mode \"" + std::string(mode_name) + "\" takes no value";
        }
    } else {
        return "unknown fault mode \"" + std::string(mode_name) + "\" (use delay, status, malformed, drop, endless or chunked)";
    }
    // The route is checked only here, after the mode, so an unknown mode is reported before an
    // unknown route.
    return check(route, fault);
}

// Only "route" is required. A missing or null "status", "delayMs" or "times" keeps the Fault
// default, so {"route":"plate","mode":"malformed","times":2} affects the next two plate requests.
// Unlike the option form, "delay" as a mode sets nothing by itself; the delay comes only from
// "delayMs".
std::optional<std::string> parse_fault_json(nlohmann::ordered_json const& json, std::string& route, Fault& fault)
{
    if (!json.is_object() || !json.contains("route") || !json["route"].is_string())
        return "expected an object with the text \"route\"";
    route = json["route"].get<std::string>();
    fault = Fault {};
    if (json.contains("mode")) {
        if (!json["mode"].is_string())
            return "\"mode\" must be a text";
        auto mode = fault_mode_from_name(json["mode"].get<std::string>());
        if (!mode)
            return "unknown fault mode \"" + json["mode"].get<std::string>() + "\"";
        fault.mode = *mode;
    }
    // One loop handles the three integer members through pointers into fault. is_number_integer
    // rejects 2.5 and "2", so a float or a text is reported rather than truncated or converted.
    for (auto [member, target] : { std::pair { "status", &fault.status }, { "delayMs", &fault.delay_ms }, { "times", &fault.times } }) {
        if (!json.contains(member) || json[member].is_null())
            continue;
        if (!json[member].is_number_integer())
            return "\"" + std::string(member) + "\" must be an integer";
        *target = json[member].get<int>();
    }
    return check(route, fault);
}

}
