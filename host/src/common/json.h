#pragma once

#include <nlohmann/json.hpp>

namespace zelvo {

// Object members keep their order (header lists must reach the server in the page's order).
using Json = nlohmann::ordered_json;

} // namespace zelvo
