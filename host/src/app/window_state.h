#pragma once

// Remembered size, position and state of each window, kept in ".window-state.v2.json" in the
// identifier's roaming data folder. A missing or broken file simply means nothing remembered.

#include "platform/desktop_shell.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zelvo::app {

std::optional<platform::WindowGeometry> read_window_state(std::filesystem::path const& file, std::string const& label);

// Rewrites the entry of `label`, keeping other windows' entries; written through a temporary
// file so a crash never leaves half a file.
Result<void> write_window_state(std::filesystem::path const& file, std::string const& label,
    platform::WindowGeometry const& geometry);

} // namespace zelvo::app
