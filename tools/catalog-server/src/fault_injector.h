#pragma once

// Faults the tests ask for, per route: a delay, a chosen status, a malformed JSON body, a
// connection dropped halfway, a body that never ends, or a body without a length.

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::catalog_server {

enum class FaultMode { None, Status, Malformed, Drop, Endless, Chunked };

struct Fault {
    FaultMode mode = FaultMode::None;
    int status = 500;
    int delay_ms = 0;
    int times = -1; // requests left to affect; -1: until cleared
};

std::optional<FaultMode> fault_mode_from_name(std::string_view name);
std::string_view fault_mode_name(FaultMode mode);

// Route names a fault can be set on; "*" affects every route.
bool is_fault_route(std::string_view route);

class FaultInjector {
public:
    void set(std::string const& route, Fault fault);
    void clear();
    // The fault for this request, counting it against `times`.
    std::optional<Fault> take(std::string const& route);
    nlohmann::ordered_json describe() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

// Parses "route:mode[:value]" as given on the command line: "products:status:503",
// "products:delay:2000", "plate:malformed", "media:drop", "feed:endless", "package:chunked".
// Returns the error text on failure.
std::optional<std::string> parse_fault_option(std::string_view text, std::string& route, Fault& fault);

// Reads {"route", "mode", "status", "delayMs", "times"} as sent to the control routes.
std::optional<std::string> parse_fault_json(nlohmann::ordered_json const& json, std::string& route, Fault& fault);

}
