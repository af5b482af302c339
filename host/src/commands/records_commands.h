#pragma once

#include "bridge/command_table.h"
#include "platform/known_folders.h"

#include <filesystem>
#include <optional>

namespace zelvo::commands {

// read_install_sidecar_profile, write_install_sidecar_profile, claim_update_target.
// `install_dir` is the slot the start-up hook fills; it must outlive the table.
void register_records_commands(bridge::CommandTable& table, std::optional<std::filesystem::path> const& install_dir,
    platform::UserFolders folders);

} // namespace zelvo::commands
