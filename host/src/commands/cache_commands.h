#pragma once

#include "bridge/command_table.h"
#include "platform/known_folders.h"

namespace zelvo::commands {

// The file cache and downloads into it.
void register_cache_commands(bridge::CommandTable& table, platform::UserFolders folders);

} // namespace zelvo::commands
