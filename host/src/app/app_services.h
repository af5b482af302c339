#pragma once

// What start-up builds and the command adapters reach: filled in as start-up goes, each
// adapter given only the members it needs (see register_all_commands).

#include <filesystem>
#include <memory>
#include <optional>

namespace zelvo::platform {
class CredentialStore;
class MainWindow;
class DesktopShell;
}

namespace zelvo::store {
class AppCacheStore;
}

namespace zelvo::app {

struct AppServices {
    platform::DesktopShell* shell { nullptr };
    platform::MainWindow* main_window { nullptr };
    std::optional<std::filesystem::path> install_dir; // the executable's folder
    std::shared_ptr<platform::CredentialStore> credentials; // holds the store's key
    std::shared_ptr<store::AppCacheStore> store; // opened by the start-up hook
};

} // namespace zelvo::app
