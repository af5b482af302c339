/*
 * Builds the command table at start-up: update_wiring turns the test overrides into updater
 * settings, and register_all_commands hands each command area only the services, folders and
 * platform functions it uses.
 */
#include "app/commands.h"

#include "commands/brand_commands.h"
#include "commands/cache_commands.h"
#include "commands/export_commands.h"
#include "commands/net_commands.h"
#include "commands/records_commands.h"
#include "commands/shell_commands.h"
#include "commands/store_commands.h"
#include "commands/update_commands.h"
#include "app/build_settings.h"
#include "common/identity.h"
#include "platform/known_folders.h"
#include "platform/save_dialog.h"
#include "platform/shortcut_refresh.h"

namespace zelvo::app {

commands::UpdateWiring update_wiring(UpdaterOverrides const& overrides)
{
    commands::UpdateWiring wiring;
    // The test feed replaces the built-in one only when given; the CA file and throwaway root pass
    // through and stay empty when unset.
    wiring.settings.feed_url = overrides.feed_url.value_or(settings::kUpdateFeedUrl);
    wiring.settings.public_key = settings::kUpdaterPublicKey;
    wiring.settings.running_version = kVersion;
    wiring.settings.ca_file = overrides.ca_file;
    wiring.install_target.throwaway_root = overrides.package_root;
    std::error_code error;
    // The error-code overload does not throw; when the temporary folder cannot be found, scratch
    // files go to /tmp.
    wiring.scratch_dir = std::filesystem::temp_directory_path(error);
    if (error)
        wiring.scratch_dir = "/tmp";
    return wiring;
}

void register_all_commands(bridge::CommandTable& table, AppServices& services)
{
    // User folders are looked up once and shared by every area that needs them.
    auto folders = platform::system_user_folders();
    commands::register_shell_commands(table, services.shell);
    commands::register_store_commands(table, services.store);
    commands::register_records_commands(table, services.install_dir, folders);
    commands::register_cache_commands(table, folders);
    commands::register_brand_commands(table, folders, services.install_dir, services.main_window,
        platform::start_shortcut_refresh);
    commands::register_net_commands(table);
    commands::register_update_commands(table, update_wiring(services.updater_overrides));
    commands::register_export_commands(table, platform::ask_save_path);
}

} // namespace zelvo::app
