/*
 * Decides and records which company an installation serves, through small files beside the
 * executable and in the local data folder. parse_sidecar checks sidecar text byte by byte and
 * parses it strictly, while write_sidecar and format_sidecar produce it. resolve_startup_profile
 * falls from the sidecar to the build default to a single legacy roaming folder, then rewrites the
 * two text files. prepare_data_dir turns the chosen profile into the folder the store opens, and
 * record_active_install_dir leaves the installation path where other programs look for it.
 */
#include "records/install_records.h"

#include "common/file_io.h"
#include "common/identity.h"
#include "common/utf8.h"
#include "records/slug.h"

#include <set>
#include <system_error>
#include <vector>

namespace zelvo::records {

// Both sidecar shapes end here, so a value of only white space rejects the whole sidecar rather
// than giving half a profile.
std::optional<InstallProfile> trimmed_profile(std::string_view slug, std::string_view display_name)
{
    auto trimmed_slug = trim_white_space(slug);
    auto trimmed_name = trim_white_space(display_name);
    if (trimmed_slug.empty() || trimmed_name.empty())
        return std::nullopt;
    return InstallProfile { std::string(trimmed_slug), std::string(trimmed_name) };
}

std::optional<InstallProfile> parse_sidecar(std::string_view text)
{
    // The JSON reader would skip a byte-order mark silently; the format has none.
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    if (find_invalid_utf8(text))
        return std::nullopt;

    // The reader keeps one of two equal member names; a member given twice is an error here,
    // at any depth, so watch the names as they are read.
    std::vector<std::set<std::string>> open_objects;
    bool duplicate = false;
    auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            open_objects.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            if (!open_objects.empty())
                open_objects.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second)
                duplicate = true;
            break;
        default:
            break;
        }
        // Returning true keeps every parsed element: the callback only watches, and the flag is
        // judged after parsing ends.
        return true;
    };
    Json value = Json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
    if (value.is_discarded() || duplicate)
        return std::nullopt;

    if (value.is_object()) {
        auto slug = value.find("slug");
        auto name = value.find("displayName");
        if (slug == value.end() || name == value.end() || !slug->is_string() || !name->is_string())
            return std::nullopt;
        return trimmed_profile(slug->get<std::string>(), name->get<std::string>());
    }
    // The array shape is positional: ["acme", "Acme Ltd"] gives slug "acme" and display name "Acme
    // Ltd".
    if (value.is_array()) {
        if (value.size() != 2 || !value[0].is_string() || !value[1].is_string())
            return std::nullopt;
        return trimmed_profile(value[0].get<std::string>(), value[1].get<std::string>());
    }
    return std::nullopt;
}

std::string format_sidecar(InstallProfile const& profile)
{
    // Compact output with non-ASCII kept as UTF-8; the replace handler substitutes invalid bytes,
    // so they do not make the dump throw.
    return to_json(profile).dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

std::optional<InstallProfile> read_sidecar(std::filesystem::path const& folder)
{
    auto text = read_whole_file(folder / kSidecarFileName);
    if (!text)
        return std::nullopt;
    return parse_sidecar(*text);
}

Result<void> write_sidecar(std::filesystem::path const& folder, std::string_view slug, std::string_view display_name)
{
    auto trimmed_slug = trim_white_space(slug);
    auto trimmed_name = trim_white_space(display_name);
    if (trimmed_slug.empty() || trimmed_name.empty())
        return make_error(kIncompleteProfileMessage);
    InstallProfile profile { std::string(trimmed_slug), std::string(trimmed_name) };
    return write_whole_file(folder / kSidecarFileName, format_sidecar(profile));
}

std::optional<InstallProfile> discover_legacy_profile(std::optional<std::filesystem::path> const& roaming_dir)
{
    if (!roaming_dir)
        return std::nullopt;
    std::string_view const prefix = kCompanyFolderPrefix;
    std::error_code error;
    std::filesystem::directory_iterator entries(*roaming_dir, error);
    if (error)
        return std::nullopt;

    std::optional<std::string> found;
    std::size_t count = 0;
    // The error_code overload of increment does not throw; a failed step is caught at the top of
    // the next pass or, if the iterator has ended, by the check after the loop.
    for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt; // a listing that breaks off cannot tell "exactly one"
        std::string name = it->path().filename().string();
        // Only names that are valid UTF-8 and carry something after the prefix can name a company.
        if (find_invalid_utf8(name) || !name.starts_with(prefix) || name.size() <= prefix.size())
            continue;
        std::string remainder = name.substr(prefix.size());
        if (remainder == "desktop")
            continue;
        std::error_code file_error;
        // file_error is not consulted, so an entry that cannot be probed is simply skipped like
        // one without a database.
        if (!std::filesystem::is_regular_file(it->path() / kDatabaseFileName, file_error))
            continue;
        found = remainder;
        ++count;
    }
    if (error || count != 1)
        return std::nullopt;
    // The folder suffix is used unchanged for both members: a folder named with the prefix
    // followed by "acme" gives slug and display name "acme".
    return InstallProfile { *found, *found };
}

void write_profile_text_files(std::filesystem::path const& install_dir, InstallProfile const& profile)
{
    // Empty members are skipped and the write results are discarded, so this never fails its
    // caller.
    if (!profile.slug.empty())
        (void)write_file_replacing(install_dir / kSlugFileName, profile.slug);
    if (!profile.display_name.empty())
        (void)write_file_replacing(install_dir / kDisplayNameFileName, profile.display_name);
}

Result<void> record_active_install_dir(std::optional<std::filesystem::path> const& install_dir,
    std::optional<std::filesystem::path> const& local_data_dir)
{
    // The install folder is checked before the local data folder, so with both missing the install
    // folder's message is reported.
    if (!install_dir)
        return make_error(kInstallDirUnavailableMessage);
    if (!local_data_dir)
        return make_error(kLocalAppDataUnavailableMessage);
    auto folder = *local_data_dir / kActiveInstallFolderName;
    TRY_VOID(create_folders(folder));
    std::error_code error;
    // If the path cannot be made absolute, the path as given is written instead of failing.
    auto absolute = std::filesystem::absolute(*install_dir, error);
    auto const& path = error ? *install_dir : absolute;
    return write_whole_file(folder / kActiveInstallFileName, to_utf8_lossy(path.string()));
}

std::optional<InstallProfile> resolve_startup_profile(std::optional<std::filesystem::path> const& install_dir,
    std::optional<InstallProfile> const& build_default, std::optional<std::filesystem::path> const& roaming_dir)
{
    // Each source is tried only when the earlier one gave nothing; the sidecar itself is never
    // written here.
    std::optional<InstallProfile> profile;
    if (install_dir)
        profile = read_sidecar(*install_dir);
    if (!profile)
        profile = build_default;
    if (!profile)
        profile = discover_legacy_profile(roaming_dir);
    // Runs on every start that has a profile, so the text files follow whichever source won.
    if (profile && install_dir)
        write_profile_text_files(*install_dir, *profile);
    return profile;
}

Result<std::filesystem::path> prepare_data_dir(std::optional<InstallProfile> const& profile,
    std::optional<std::filesystem::path> const& roaming_dir)
{
    std::filesystem::path folder;
    if (profile) {
        // A slug that normalises to nothing is reported before a missing roaming folder.
        auto slug = TRY(require_normalized_slug(profile->slug));
        if (!roaming_dir)
            return make_error(kMissingEnvironmentMessage);
        folder = *roaming_dir / (std::string(kCompanyFolderPrefix) + slug);
    } else {
        if (!roaming_dir)
            return make_error(kMissingEnvironmentMessage);
        folder = *roaming_dir / kAppIdentifier;
    }
    TRY_VOID(create_folders(folder));
    return folder;
}

} // namespace zelvo::records
