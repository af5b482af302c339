#pragma once

// Installs a verified update package with the system's package tool (Linux: a .deb through
// apt-get, under pkexec when the program does not run as root).

#include "common/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::platform {

struct PackageInstallTarget {
    // A throwaway root with its own dpkg database (tests): dpkg unpacks there and the system
    // stays untouched. None: the system itself.
    std::optional<std::filesystem::path> throwaway_root;
};

// The command line that installs `package` (exposed for tests).
std::vector<std::string> package_install_command(std::filesystem::path const& package, PackageInstallTarget const& target,
    bool running_as_root);

// Runs it and waits; a failure carries the tool's exit status and the last of its output.
Result<void> install_package(std::filesystem::path const& package, PackageInstallTarget const& target);

} // namespace zelvo::platform
