#pragma once

// Release versions as the updater compares them: a leading "v" dropped, parts split at ".",
// each part read as the digits before its first non-digit (0 when none), missing parts 0.
// "0.3.13-beta" reads as 0.3.13, and "0.3.9" is older than "0.3.13".

#include <string_view>

namespace zelvo::update {

bool is_newer_version(std::string_view offered, std::string_view running);

} // namespace zelvo::update
