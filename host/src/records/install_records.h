#pragma once

// The small files that say which company an installation serves and where it is installed:
// company-profile.json, company-slug.txt and company-display-name.txt beside the executable,
// and the record of the active installation folder in the local data folder. Other programs
// (the company's installer, the update installer) read and write them too, so names and
// formats are fixed.

#include "common/result.h"
#include "records/install_profile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::records {

inline constexpr char const* kSidecarFileName = "company-profile.json";
inline constexpr char const* kSlugFileName = "company-slug.txt";
inline constexpr char const* kDisplayNameFileName = "company-display-name.txt";
inline constexpr char const* kActiveInstallFolderName = "ZelvoNet";
inline constexpr char const* kActiveInstallFileName = "active-install-dir.txt";
inline constexpr char const* kDatabaseFileName = "zelvo.db";

inline constexpr char const* kInstallDirUnavailableMessage = "Pasta de instalação indisponível.";
inline constexpr char const* kIncompleteProfileMessage = "Perfil da empresa incompleto.";
inline constexpr char const* kLocalAppDataUnavailableMessage = "LOCALAPPDATA indisponível.";

// Both values trimmed; nothing when either is then empty.
std::optional<InstallProfile> trimmed_profile(std::string_view slug, std::string_view display_name);

// Parses sidecar text: a JSON object with string members "slug" and "displayName" (any order,
// others ignored) or an array of exactly two strings, slug first. No byte-order mark, no
// member twice, nothing but white space after the value; both values trimmed and non-empty.
std::optional<InstallProfile> parse_sidecar(std::string_view text);

// The compact written form: {"slug":"...","displayName":"..."}, non-ASCII as is.
std::string format_sidecar(InstallProfile const& profile);

// Reads company-profile.json in `folder`. Any problem (absent, unreadable, not UTF-8,
// unusable content) gives nothing.
std::optional<InstallProfile> read_sidecar(std::filesystem::path const& folder);

// Trims both values and writes the sidecar into `folder`, replacing its content. Fails with
// "Perfil da empresa incompleto." (before touching the file) or the file system's text.
Result<void> write_sidecar(std::filesystem::path const& folder, std::string_view slug, std::string_view display_name);

// The only company a single legacy per-company folder in the roaming folder names: entries
// "com.zelvonet.<slug>" (slug not "desktop") that hold a regular file "zelvo.db". Nothing when
// there are none, two or more, or the folder cannot be listed.
std::optional<InstallProfile> discover_legacy_profile(std::optional<std::filesystem::path> const& roaming_dir);

// Writes company-slug.txt and company-display-name.txt (each only when non-empty), each
// replaced in one rename: another program (or a start of this one) reading them meanwhile
// never finds one empty or half-written. Failures are ignored: these files are informational
// for other programs.
void write_profile_text_files(std::filesystem::path const& install_dir, InstallProfile const& profile);

// Writes the installation folder's path as the whole content of
// <local data>/ZelvoNet/active-install-dir.txt, creating the folder.
Result<void> record_active_install_dir(std::optional<std::filesystem::path> const& install_dir,
    std::optional<std::filesystem::path> const& local_data_dir);

// What the start-up hook decides about the company before the store opens: sidecar first,
// else the build's default profile (the page resolves it in the same order and writes it to
// the sidecar, so both open the same store from the first start), else a single legacy
// folder; then writes the two text files when there is a profile.
std::optional<InstallProfile> resolve_startup_profile(std::optional<std::filesystem::path> const& install_dir,
    std::optional<InstallProfile> const& build_default, std::optional<std::filesystem::path> const& roaming_dir);

// The data folder the store lives in, created with all missing parents: the company's folder
// with a profile, else the identifier's own roaming folder.
Result<std::filesystem::path> prepare_data_dir(std::optional<InstallProfile> const& profile,
    std::optional<std::filesystem::path> const& roaming_dir);

} // namespace zelvo::records
