#pragma once

#include "bridge/command_table.h"
#include "platform/package_installer.h"
#include "update/updater.h"

#include <filesystem>

namespace zelvo::commands {

struct UpdateWiring {
    update::UpdaterSettings settings;
    platform::PackageInstallTarget install_target;
    std::filesystem::path scratch_dir; // downloads land below it, never in the installation folder
};

// The self-updater as the page uses it: plugin:updater|check, plugin:updater|download_and_install
// and plugin:updater|take_progress (the progress events queued since the last call).
void register_update_commands(bridge::CommandTable& table, UpdateWiring wiring);

} // namespace zelvo::commands
