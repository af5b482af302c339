#pragma once

// What command handlers may reach: built once at start-up and handed to each area's
// register function. Areas add the members they own.

#include <filesystem>
#include <optional>

namespace zelvo::platform {
class MainWindow;
}

namespace zelvo::app {

struct AppServices {
    platform::MainWindow* main_window { nullptr };
    std::optional<std::filesystem::path> install_dir; // the executable's folder
};

} // namespace zelvo::app
