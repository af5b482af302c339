/*
 * Registers three main-thread commands around the installation folder: reading and writing its
 * sidecar profile, and recording it as the folder updates should target. The lambdas hold a
 * reference to the install_dir slot, so each call sees the value the slot holds at that moment,
 * not at registration.
 */
#include "commands/records_commands.h"

#include "records/install_records.h"

namespace zelvo::commands {

namespace {

using bridge::Args;
using bridge::RunsOn;

// Turns an empty slot into the shared "unavailable" error, so both sidecar commands fail alike
// before touching the disk.
Result<std::filesystem::path> known_install_dir(std::optional<std::filesystem::path> const& install_dir)
{
    if (!install_dir)
        return make_error(records::kInstallDirUnavailableMessage);
    return *install_dir;
}

} // namespace

void register_records_commands(bridge::CommandTable& table, std::optional<std::filesystem::path> const& install_dir,
    platform::UserFolders folders)
{
    table.add("read_install_sidecar_profile", RunsOn::MainThread, [&install_dir](Args const&) -> Result<Json> {
        auto folder = TRY(known_install_dir(install_dir));
        auto profile = records::read_sidecar(folder);
        return profile ? records::to_json(*profile) : Json(nullptr);
    });

    table.add("write_install_sidecar_profile", RunsOn::MainThread, [&install_dir](Args const& args) -> Result<Json> {
        auto slug = TRY(args.text("slug"));
        auto display_name = TRY(args.text("displayName"));
        // Both arguments are read before the folder check, so a missing argument is reported even
        // when no folder is known.
        auto folder = TRY(known_install_dir(install_dir));
        TRY_VOID(records::write_sidecar(folder, slug, display_name));
        return Json(nullptr);
    });

    table.add("claim_update_target", RunsOn::MainThread, [&install_dir, folders](Args const&) -> Result<Json> {
        TRY_VOID(records::record_active_install_dir(install_dir, folders.local_data()));
        return Json(nullptr);
    });
}

} // namespace zelvo::commands
