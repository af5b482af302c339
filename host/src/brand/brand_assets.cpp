/*
 * Keeps one brand image per kind in a company's brand folder, named kind plus extension.
 * save_brand_asset validates kind and extension, deletes the kind's files with other looked-up
 * extensions and writes the new bytes. find_brand_asset returns the folder's own file, or copies
 * in the first one found in the roaming company folder and then the executable's brand folder.
 * Both get the folder from brand_dir, which normalises the slug and creates it.
 */
#include "brand/brand_assets.h"

#include "common/file_io.h"
#include "common/utf8.h"
#include "records/slug.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

namespace zelvo::brand {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> kKinds { "logo", "logo_dark", "icon" };
// Lookup omits ".jpeg" because saving always stores it as ".jpg".
constexpr std::array<std::string_view, 4> kLookedUpExtensions { ".png", ".jpg", ".webp", ".gif" };
constexpr std::array<std::string_view, 5> kAcceptedExtensions { ".png", ".jpg", ".jpeg", ".webp", ".gif" };

Result<void> check_kind(std::string_view kind)
{
    if (std::find(kKinds.begin(), kKinds.end(), kind) == kKinds.end())
        return make_error(kInvalidBrandKindMessage);
    return {};
}

void remove_ignoring_errors(fs::path const& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::optional<fs::path> find_in(fs::path const& folder, std::string_view kind)
{
    for (auto extension : kLookedUpExtensions) {
        fs::path candidate = folder / (std::string(kind) + std::string(extension));
        if (entry_exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace

Result<fs::path> brand_dir(fs::path const& cache_root, std::string_view slug)
{
    auto normalized = TRY(records::require_normalized_slug(slug));
    // A slug that fails normalisation returns its error before any folder is made.
    fs::path folder = cache_root / "tenants" / normalized / "brand";
    TRY_VOID(create_folders(folder));
    return folder;
}

Result<std::string> save_brand_asset(fs::path const& cache_root, std::string_view slug, std::string_view kind,
    std::string_view extension, std::string_view bytes)
{
    TRY_VOID(check_kind(kind));

    std::string normalized(trim_white_space(extension));
    std::transform(normalized.begin(), normalized.end(), normalized.begin(),
        [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    // The extension may come with or without its dot and in any case: " JPEG" is trimmed, lowered,
    // given a dot as ".jpeg", accepted, then stored as ".jpg".
    if (normalized.empty() || normalized.front() != '.')
        normalized.insert(normalized.begin(), '.');
    if (std::find(kAcceptedExtensions.begin(), kAcceptedExtensions.end(), normalized) == kAcceptedExtensions.end())
        return make_error(kInvalidLogoExtensionMessage);
    if (normalized == ".jpeg")
        normalized = ".jpg";

    auto folder = TRY(brand_dir(cache_root, trim_white_space(slug)));
    // Other extensions are removed before the write and their errors ignored, so a missing old
    // file does no harm.
    for (auto other : kLookedUpExtensions) {
        if (other != normalized)
            remove_ignoring_errors(folder / (std::string(kind) + std::string(other)));
    }
    fs::path target = folder / (std::string(kind) + normalized);
    TRY_VOID(write_file_replacing(target, bytes));
    return path_text(target);
}

Result<std::optional<std::string>> find_brand_asset(fs::path const& cache_root, std::string_view slug,
    std::string_view kind, BrandSources const& sources)
{
    TRY_VOID(check_kind(kind));
    auto trimmed = trim_white_space(slug);
    auto folder = TRY(brand_dir(cache_root, trimmed));

    // The brand folder's own file wins over the older places, each searched in the order ".png",
    // ".jpg", ".webp", ".gif".
    if (auto found = find_in(folder, kind))
        return std::optional<std::string>(path_text(*found));

    std::vector<fs::path> older;
    if (sources.roaming_dir) {
        if (auto company = records::company_data_dir(sources.roaming_dir, trimmed))
            older.push_back(*company / "brand");
    }
    if (sources.executable_dir)
        older.push_back(*sources.executable_dir / "brand");

    for (auto const& place : older) {
        auto found = find_in(place, kind);
        if (!found)
            continue;
        std::string extension = found->extension().string();
        // The copy keeps the found file's extension, so a roaming "logo.webp" becomes the brand
        // folder's "logo.webp".
        fs::path target = folder / (std::string(kind) + (extension.empty() ? std::string(".png") : extension));
        for (auto other : kLookedUpExtensions) {
            fs::path stale = folder / (std::string(kind) + std::string(other));
            if (stale != target)
                remove_ignoring_errors(stale);
        }
        // A read or write failure returns its error rather than trying the next older place.
        auto bytes = TRY(read_whole_file(*found));
        TRY_VOID(write_file_replacing(target, bytes));
        return std::optional<std::string>(path_text(target));
    }
    // No place holds the kind: an empty optional, not an error.
    return std::optional<std::string>();
}

} // namespace zelvo::brand
