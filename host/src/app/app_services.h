#pragma once

// What start-up builds and the command adapters reach: filled in as start-up goes, each
// adapter given only the members it needs (see register_all_commands).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zelvo::platform {
class CredentialStore;
class MainWindow;
class DesktopShell;
}

namespace zelvo::store {
class AppCacheStore;
}

namespace zelvo::app {

// What end-to-end tests may change about the self-updater, honoured only under WebDriver
// automation: their own feed, the certificate of their https stand-in, and a throwaway root
// to install into instead of the system.
struct UpdaterOverrides {
    std::optional<std::string> feed_url;
    std::optional<std::filesystem::path> ca_file;
    std::optional<std::filesystem::path> package_root;
};

struct AppServices {
    platform::DesktopShell* shell { nullptr };
    platform::MainWindow* main_window { nullptr };
    std::optional<std::filesystem::path> install_dir; // the executable's folder
    std::shared_ptr<platform::CredentialStore> credentials; // holds the store's key
    std::shared_ptr<store::AppCacheStore> store; // opened by the start-up hook
    UpdaterOverrides updater_overrides;
};

} // namespace zelvo::app
