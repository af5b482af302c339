#pragma once

// The company slug as a folder-name part, and the per-company data folder built from it.
// Shared by the start-up hook, the store and the brand assets, so every area finds the same
// folder for the same company.

#include "common/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::records {

inline constexpr char const* kInvalidSlugMessage = "Slug da empresa inválido.";

// Trims white space, lowers ASCII letters and keeps only a-z, 0-9, '-' and '_'.
// May return the empty text; callers that need a slug use `require_normalized_slug`.
std::string normalize_slug(std::string_view slug);

// As normalize_slug, failing with "Slug da empresa inválido." when nothing is left.
Result<std::string> require_normalized_slug(std::string_view slug);

// The roaming data folder joined with "com.zelvonet." + the normalised slug. Fails with the
// slug's message, or with the environment's text when the roaming folder is not known.
// Does not create the folder.
Result<std::filesystem::path> company_data_dir(std::optional<std::filesystem::path> const& roaming_dir,
    std::string_view slug);

// Text for a missing or unusable roaming/local data variable.
inline constexpr char const* kMissingEnvironmentMessage = "environment variable not found";

} // namespace zelvo::records
