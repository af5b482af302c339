/*
 * Tests package installation in two ways. One checks the argument list that
 * package_install_command builds: apt-get runs directly as root and through pkexec otherwise, and
 * dpkg is used when a target root is given. The others run install_package for real against a
 * throwaway root folder. They install and then upgrade a package built on the spot, and feed it a
 * broken archive to check how the failure is reported. Building the package needs dpkg-deb on the
 * PATH.
 */
#include "platform/package_installer.h"

#include "common/file_io.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zelvo::platform {
namespace {

namespace fs = std::filesystem;

// The third argument says whether the process already runs as root. The second is the install
// target, and an empty target means the live system.
TEST(PackageInstallerTest, UsesAptThroughPkexecUnlessRoot)
{
    auto package = fs::path("/tmp/x/zelvo.deb");
    using Command = std::vector<std::string>;
    EXPECT_EQ(package_install_command(package, {}, true),
        (Command { "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y", "--no-install-recommends", "/tmp/x/zelvo.deb" }));
    EXPECT_EQ(package_install_command(package, {}, false),
        (Command { "pkexec", "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y", "--no-install-recommends", "/tmp/x/zelvo.deb" }));
    // With a root set, dpkg is chosen even though the process is not root. --force-not-root lets
    // dpkg run unprivileged, --force-depends lets it install despite unmet dependencies, and its
    // log goes under the root's var/log.
    EXPECT_EQ(package_install_command(package, { fs::path("/tmp/root") }, false),
        (Command { "dpkg", "--root=/tmp/root", "--log=/tmp/root/var/log/dpkg.log", "--force-depends", "--force-not-root", "--install",
            "/tmp/x/zelvo.deb" }));
}

// A package made here with dpkg-deb, holding one file and depending on something absent.
fs::path make_package(fs::path const& folder, std::string const& version)
{
    // Each version gets its own staging tree, so building 1.1 never picks up files left from 1.0.
    auto stage = folder / ("stage-" + version);
    fs::create_directories(stage / "DEBIAN");
    fs::create_directories(stage / "opt/zelvo-test");
    // The dependency names a package that exists nowhere, so the install can only succeed through
    // the rooted command's --force-depends.
    EXPECT_TRUE(write_whole_file(stage / "DEBIAN/control",
        "Package: zelvo-installer-test\nVersion: " + version + "\nArchitecture: all\nMaintainer: t <t@example.com>\n"
        "Depends: zelvo-nonexistent-dependency\nDescription: test\n test\n"));
    EXPECT_TRUE(write_whole_file(stage / "opt/zelvo-test/version.txt", version));
    auto deb = folder / ("zelvo-installer-test_" + version + ".deb");
    // --root-owner-group makes the packed files owned by root without the build itself needing
    // root. All tool output is discarded, and only the exit status is checked.
    auto command = "dpkg-deb --root-owner-group --build '" + stage.string() + "' '" + deb.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return deb;
}

TEST(PackageInstallerTest, InstallsAndUpgradesInAThrowawayRoot)
{
    testing::TestFolder folder;
    auto root = folder / "root";
    PackageInstallTarget target { root };
    ASSERT_TRUE(install_package(make_package(folder.path(), "1.0"), target));
    EXPECT_EQ(read_whole_file(root / "opt/zelvo-test/version.txt").value(), "1.0");
    auto upgraded = install_package(make_package(folder.path(), "1.1"), target);
    ASSERT_TRUE(upgraded) << upgraded.message();
    EXPECT_EQ(read_whole_file(root / "opt/zelvo-test/version.txt").value(), "1.1");
    // The status file under the root must record 1.1, so dpkg's own database was upgraded and the
    // file was not just overwritten.
    EXPECT_NE(read_whole_file(root / "var/lib/dpkg/status").value().find("Version: 1.1"), std::string::npos);
}

TEST(PackageInstallerTest, ReportsTheToolsFailure)
{
    testing::TestFolder folder;
    // Text that is not an archive makes dpkg fail. install_package must return a failure carrying
    // the exit text, and must unpack nothing into the root.
    ASSERT_TRUE(write_whole_file(folder / "broken.deb", "not an archive"));
    auto result = install_package(folder / "broken.deb", { folder / "root" });
    ASSERT_FALSE(result);
    EXPECT_NE(result.message().find("dpkg saiu com"), std::string::npos) << result.message();
    EXPECT_FALSE(entry_exists(folder / "root/opt"));
}

} // namespace
} // namespace zelvo::platform
