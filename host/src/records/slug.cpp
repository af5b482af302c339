#include "records/slug.h"

#include "common/identity.h"

namespace zelvo::records {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::string normalize_slug(std::string_view slug)
{
    // Trimming first only matters for readability: blanks are dropped by the filter anyway.
    while (!slug.empty() && is_blank(slug.front()))
        slug.remove_prefix(1);
    while (!slug.empty() && is_blank(slug.back()))
        slug.remove_suffix(1);

    std::string out;
    out.reserve(slug.size());
    for (char c : slug) {
        if (c >= 'A' && c <= 'Z')
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            out.push_back(c);
        // Everything else, including every byte of a non-ASCII character, is dropped.
    }
    return out;
}

Result<std::string> require_normalized_slug(std::string_view slug)
{
    auto normalized = normalize_slug(slug);
    if (normalized.empty())
        return make_error(kInvalidSlugMessage);
    return normalized;
}

Result<std::filesystem::path> company_data_dir(std::optional<std::filesystem::path> const& roaming,
    std::string_view slug)
{
    // The slug is checked first so a bad slug reports itself even without a roaming folder.
    auto normalized = TRY(require_normalized_slug(slug));
    if (!roaming)
        return make_error(kMissingEnvironmentMessage);
    return *roaming / (std::string(kCompanyFolderPrefix) + normalized);
}

} // namespace zelvo::records
