/*
 * Registers three page commands, each run on the main thread, that read and write the sidecar and
 * record the active installation folder. Each lambda captures services by reference, so services
 * must outlive the table's use of them.
 */
#include "records/records_commands.h"

#include "platform/known_folders.h"
#include "records/install_records.h"

namespace zelvo::records {

namespace {

using bridge::Args;
using bridge::RunsOn;

Result<std::filesystem::path> install_dir(app::AppServices const& services)
{
    if (!services.install_dir)
        return make_error(kInstallDirUnavailableMessage);
    return *services.install_dir;
}

} // namespace

void register_records_commands(bridge::CommandTable& table, app::AppServices& services)
{
    table.add("read_install_sidecar_profile", RunsOn::MainThread, [&services](Args const&) -> Result<Json> {
        auto folder = TRY(install_dir(services));
        auto profile = read_sidecar(folder);
        // An absent or unusable sidecar answers JSON null, not an error.
        return profile ? to_json(*profile) : Json(nullptr);
    });

    table.add("write_install_sidecar_profile", RunsOn::MainThread, [&services](Args const& args) -> Result<Json> {
        auto slug = TRY(args.text("slug"));
        auto display_name = TRY(args.text("displayName"));
        // Arguments are read first, so a missing slug is reported even when the install folder is
        // unknown.
        auto folder = TRY(install_dir(services));
        TRY_VOID(write_sidecar(folder, slug, display_name));
        return Json(nullptr);
    });

    table.add("claim_update_target", RunsOn::MainThread, [&services](Args const&) -> Result<Json> {
        TRY_VOID(record_active_install_dir(services.install_dir, platform::local_data_dir()));
        return Json(nullptr);
    });
}

} // namespace zelvo::records
