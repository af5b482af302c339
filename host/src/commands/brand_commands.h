#pragma once

#include "bridge/command_table.h"
#include "platform/known_folders.h"
#include "platform/shortcut_refresh.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace zelvo::platform {
class MainWindow;
}

namespace zelvo::commands {

// The brand assets in the cache and the company icon. `install_dir` and `main_window` are
// slots filled during start-up; they must outlive the table.
void register_brand_commands(bridge::CommandTable& table, platform::UserFolders folders,
    std::optional<std::filesystem::path> const& install_dir, platform::MainWindow* const& main_window,
    std::function<void(platform::ShortcutRefresh)> start_shortcut_refresh);

} // namespace zelvo::commands
