#pragma once

// The company's brand images (logo, dark logo, icon source) kept per company slug in
// <cache root>/tenants/<slug>/brand. At most one file per kind lives there.

#include "common/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::brand {

inline constexpr char const* kInvalidBrandKindMessage = "Tipo de asset de marca inválido.";
inline constexpr char const* kInvalidLogoExtensionMessage = "Extensão de logo inválida.";

// Normalises the slug and creates the folder with its parents.
Result<std::filesystem::path> brand_dir(std::filesystem::path const& cache_root, std::string_view slug);

// Checks kind and extension (".jpeg" is kept as ".jpg"), removes the kind's files of other
// extensions and writes the new one. Returns its path text.
Result<std::string> save_brand_asset(std::filesystem::path const& cache_root, std::string_view slug,
    std::string_view kind, std::string_view extension, std::string_view bytes);

// Older places that may hold brand files, searched after the brand folder and copied into it.
struct BrandSources {
    std::optional<std::filesystem::path> roaming_dir;    // its com.zelvonet.<slug>/brand
    std::optional<std::filesystem::path> executable_dir; // its brand/
};

// The kind's file in the brand folder, else one found in the older places (copied into the
// brand folder first), else nothing.
Result<std::optional<std::string>> find_brand_asset(std::filesystem::path const& cache_root, std::string_view slug,
    std::string_view kind, BrandSources const& sources);

} // namespace zelvo::brand
