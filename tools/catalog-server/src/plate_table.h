#pragma once

// Vehicles behind demo licence plates, in every answer shape the program reads: values as
// texts or numbers, displacement at the top level or under "extra", failures with and
// without a message, HTTP failures.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace zelvo::catalog_server {

struct PlateAnswer {
    int status;
    nlohmann::ordered_json body;
};

// Keeps ASCII letters and digits, upper-cased.
std::string normalise_plate(std::string_view text);

PlateAnswer look_up_plate(std::string_view plate_text);

}
