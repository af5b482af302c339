/*
 * Tests the desktop launcher refresh in a temporary home folder. Launchers whose Exec runs the
 * installed binary get the company icon, and those named after the binary are renamed to the
 * display name. Unsafe or taken names move nothing, and written values are escaped so they stay on
 * one line. Other tests cover the order of the launcher roots from the XDG variables, the brand
 * command that starts the refresh in the background and must be waited for, and the argument list
 * for the Windows shortcut script.
 */
#include "commands/brand_commands.h"
#include "platform/linux/shortcut_refresh_linux.h"
#include "platform/shortcut_refresh.h"
#include "platform/windows_shortcut_script.h"
#include "support/test_folder.h"

#include "bridge/command_table.h"

#include <gtest/gtest.h>


using namespace zelvo;
using namespace zelvo::testing;
namespace fs = std::filesystem;

namespace {

// Builds a launcher whose Exec runs the given program. It has a localized Name, optional extra
// lines, and a second group with its own Icon that a refresh must leave alone.
std::string launcher(fs::path const& exec, std::string_view extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=ZelvoDesktop\nName[pt_BR]=ZelvoDesktop\nExec=" + exec.string()
        + " %U\nIcon=zelvo\n" + std::string(extra) + "\n[Desktop Action New]\nName=Nova janela\nIcon=other\n";
}

class LauncherRefresh : public ::testing::Test {
protected:
    // Each test starts with the install folder holding the binary and company-icon.ico, plus empty
    // Desktop and applications folders.
    LauncherRefresh()
    {
        fs::create_directories(m_home / "install");
        write_file(exe(), "binary");
        write_file(ico(), "icon");
        fs::create_directories(desktop());
        fs::create_directories(applications());
    }
    fs::path exe() const { return m_home / "install/ZelvoDesktop"; }
    fs::path ico() const { return m_home / "install/company-icon.ico"; }
    fs::path desktop() const { return m_home / "Desktop"; }
    fs::path applications() const { return m_home / ".local/share/applications"; }
    // Refreshes with the install folder, the binary name "ZelvoDesktop" and the given display
    // name, over the Desktop and applications roots in that order.
    void refresh(std::string display_name)
    {
        platform::refresh_desktop_launchers({ m_home / "install", "ZelvoDesktop", std::move(display_name) },
            { desktop(), applications() });
    }

    TestFolder m_home;
};

TEST_F(LauncherRefresh, LaunchersOfTheProgramGetTheIconAndTheOldNameGivesWay)
{
    // Three launchers run the program: one named after the binary, one nested and in uppercase,
    // and one under another name. A fourth runs a different program. The mode is set to 0755 to
    // check that renaming keeps it.
    write_file(desktop() / "ZelvoDesktop.desktop", launcher(exe()));
    write_file(applications() / "zelvo/ZELVODESKTOP.desktop", launcher(exe()));
    write_file(applications() / "Loja Antiga.desktop", launcher(exe()));
    write_file(applications() / "other.desktop", launcher("/usr/bin/other"));
    fs::permissions(desktop() / "ZelvoDesktop.desktop", fs::perms(0755));

    refresh("Roda Forte Autopeças");

    fs::path renamed = desktop() / "Roda Forte Autopeças.desktop";
    ASSERT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(desktop() / "ZelvoDesktop.desktop"));
    // Renaming keeps the original permission bits.
    EXPECT_EQ(fs::status(renamed).permissions() & fs::perms(0777), fs::perms(0755));
    auto text = *read_file(renamed);
    EXPECT_NE(text.find("\nName=Roda Forte Autopeças\n"), std::string::npos) << text;
    // The localized Name line is removed so that it cannot hide the new name.
    EXPECT_EQ(text.find("Name[pt_BR]"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=" + ico().string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Name=Nova janela\nIcon=other"), std::string::npos) << "other groups stay as they were\n" << text;

    EXPECT_TRUE(fs::exists(applications() / "zelvo/Roda Forte Autopeças.desktop")); // any letter case, any depth

    // An earlier display name stays; only the icon changes.
    auto kept = *read_file(applications() / "Loja Antiga.desktop");
    EXPECT_NE(kept.find("\nIcon=" + ico().string() + "\n"), std::string::npos);
    EXPECT_NE(kept.find("\nName=ZelvoDesktop\n"), std::string::npos);

    // A launcher of another program is left byte for byte as it was.
    EXPECT_EQ(read_file(applications() / "other.desktop"), launcher("/usr/bin/other"));
}

TEST_F(LauncherRefresh, ExistingNamesAreNeverReplaced)
{
    write_file(desktop() / "ZelvoDesktop.desktop", launcher(exe()));
    write_file(desktop() / "Loja.desktop", "[Desktop Entry]\nName=Loja\nExec=/usr/bin/loja\n");
    // "Loja.desktop" already exists, so the launcher is not renamed onto it; it only gets the
    // icon.
    refresh("Loja");
    EXPECT_EQ(read_file(desktop() / "Loja.desktop"), "[Desktop Entry]\nName=Loja\nExec=/usr/bin/loja\n");
    auto text = *read_file(desktop() / "ZelvoDesktop.desktop");
    EXPECT_NE(text.find("\nIcon=" + ico().string() + "\n"), std::string::npos);
}

TEST_F(LauncherRefresh, NamesThatAreNotFileNamesMoveNothing)
{
    // The names hold a line break, path traversal, "..", and a separator. None of them can be a
    // plain file name, so the launcher keeps its name and no text is injected.
    for (std::string name : { "Loja\nExec=evil --now", "../../escape", "..", "a/b" }) {
        write_file(desktop() / "ZelvoDesktop.desktop", launcher(exe()));
        refresh(name);
        ASSERT_TRUE(fs::exists(desktop() / "ZelvoDesktop.desktop")) << name;
        auto text = *read_file(desktop() / "ZelvoDesktop.desktop");
        EXPECT_NE(text.find("\nIcon=" + ico().string() + "\n"), std::string::npos) << name;
        EXPECT_EQ(text.find("evil"), std::string::npos) << name;
        // Exactly one file remains in Desktop, so nothing new was created or moved there.
        EXPECT_EQ(std::distance(fs::directory_iterator(desktop()), fs::directory_iterator()), 1) << name;
    }
    // The traversal name did not produce a file above Desktop either.
    EXPECT_FALSE(fs::exists(m_home / "escape.desktop"));
}

TEST_F(LauncherRefresh, WrittenValuesStayOnTheirLine)
{
    // The icon path comes from the install folder's name, which may hold anything.
    fs::path odd = m_home / "in\nstall\\dir";
    fs::create_directories(odd);
    write_file(odd / "ZelvoDesktop", "binary");
    write_file(odd / "company-icon.ico", "icon");
    // Exec as a launcher writer escapes it: \n for the line break, \\ for the backslash.
    std::string exec = m_home.path().string() + "/in\\nstall\\\\dir/ZelvoDesktop";
    write_file(desktop() / "odd.desktop", "[Desktop Entry]\nName=Odd\nExec=" + exec + "\n");
    // An empty display name means no rename, only the icon.
    platform::refresh_desktop_launchers({ odd, "ZelvoDesktop", "" }, { desktop() });
    auto text = *read_file(desktop() / "odd.desktop");
    EXPECT_EQ(text, "[Desktop Entry]\nName=Odd\nExec=" + exec + "\nIcon=" + m_home.path().string()
        + "/in\\nstall\\\\dir/company-icon.ico\n");
}

TEST_F(LauncherRefresh, QuotedExecAndNothingWithoutTheIcon)
{
    fs::create_directories(m_home / "install dir");
    fs::path spaced = m_home / "install dir/ZelvoDesktop";
    write_file(spaced, "binary");
    // Exec quotes the binary path because it contains a space and is followed by an argument; the
    // refresh still has to recognise it.
    write_file(desktop() / "quoted.desktop", "[Desktop Entry]\nName=Q\nExec=\"" + spaced.string() + "\" --flag\n");

    platform::refresh_desktop_launchers({ m_home / "install dir", "ZelvoDesktop", "Loja" }, { desktop() });
    // No company-icon.ico in that folder: nothing changes at all.
    EXPECT_EQ(read_file(desktop() / "quoted.desktop"), "[Desktop Entry]\nName=Q\nExec=\"" + spaced.string() + "\" --flag\n");

    // Once the icon exists, the same refresh does set it.
    write_file(m_home / "install dir/company-icon.ico", "icon");
    platform::refresh_desktop_launchers({ m_home / "install dir", "ZelvoDesktop", "Loja" }, { desktop() });
    auto text = *read_file(desktop() / "quoted.desktop");
    EXPECT_NE(text.find("\nIcon=" + (m_home / "install dir/company-icon.ico").string() + "\n"), std::string::npos) << text;
}

TEST(LauncherRoots, UserFoldersFirstThenSystemFolders)
{
    TestFolder home;
    // Creates the desktop folder with a non-ASCII name and three applications folders, but none
    // for "missing".
    for (auto sub : { "Área de trabalho", "data/applications", "sys1/applications", "sys2/applications" })
        fs::create_directories(home / sub);
    // The desktop folder comes from user-dirs.dirs, with $HOME expanded.
    write_file(home / "config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Área de trabalho\"\n");
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
    ScopedEnv data("XDG_DATA_HOME", (home / "data").string());
    // The "missing" entry has no applications folder and is left out of the result.
    ScopedEnv dirs("XDG_DATA_DIRS", (home / "sys1").string() + ":" + (home / "missing").string() + ":" + (home / "sys2").string());
    // The desktop folder comes first, then XDG_DATA_HOME's applications, then each XDG_DATA_DIRS
    // entry in its listed order.
    std::vector<fs::path> expected { home / "Área de trabalho", home / "data/applications", home / "sys1/applications",
        home / "sys2/applications" };
    EXPECT_EQ(platform::desktop_launcher_roots(), expected);
}

TEST(RefreshCompanyIconCommand, RenamesTheLauncherInTheBackground)
{
    TestFolder home;
    fs::create_directories(home / "install");
    write_file(home / "install/ZelvoDesktop", "binary");
    write_file(home / "install/company-icon.ico", "existing icon");
    write_file(home / "Desktop/ZelvoDesktop.desktop", launcher(home / "install/ZelvoDesktop"));
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
    ScopedEnv data("XDG_DATA_HOME", (home / "data").string());
    // XDG_DATA_DIRS points at a folder that does not exist, so only this test's own home folders
    // are searched.
    ScopedEnv dirs("XDG_DATA_DIRS", (home / "none").string());

    // The refresh reads the folders above: it must be over before they go, whatever happens.
    struct WaitForRefreshes {
        ~WaitForRefreshes() { platform::wait_for_shortcut_refreshes(); }
    } wait_before_cleanup;

    std::optional<fs::path> const install_dir = home / "install";
    // No window is passed; the command is expected to work without one.
    platform::MainWindow* const no_window = nullptr;
    bridge::CommandTable table;
    commands::register_brand_commands(table, platform::system_user_folders(), install_dir, no_window,
        platform::start_shortcut_refresh);
    auto const* command = table.find("refresh_company_icon");
    ASSERT_NE(command, nullptr);
    auto result = bridge::run_handler(command->handler,
        bridge::Args("refresh_company_icon", Json { { "iconPath", "" }, { "displayName", " Roda Forte " } }));
    ASSERT_TRUE(result) << result.message();
    EXPECT_EQ(*result, nullptr);
    // The trimmed display name is written right away, before the background refresh has finished.
    EXPECT_EQ(read_file(home / "install/company-display-name.txt"), "Roda Forte");

    // Waits for the background refresh before checking its result.
    platform::wait_for_shortcut_refreshes();
    fs::path renamed = home / "Desktop/Roda Forte.desktop";
    ASSERT_TRUE(fs::exists(renamed));
    EXPECT_NE(read_file(renamed)->find("Name=Roda Forte\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(home / "Desktop/ZelvoDesktop.desktop"));
}

TEST(WindowsShortcutScript, DisplayNameArgumentsOnlyWhenThereIsAName)
{
    auto with = platform::windows_shortcut_script_arguments("C:/Temp/zelvo-refresh-shortcut-icons.ps1", "C:/Apps/Roda", "ZelvoDesktop", "Roda Forte");
    std::vector<std::string> expected { "-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File",
        "C:/Temp/zelvo-refresh-shortcut-icons.ps1", "-InstallDir", "C:/Apps/Roda", "-BinaryName", "ZelvoDesktop",
        "-DisplayName", "Roda Forte" };
    EXPECT_EQ(with, expected);
    // Without a display name, the last two arguments, -DisplayName and its value, are left out.
    expected.resize(expected.size() - 2);
    EXPECT_EQ(platform::windows_shortcut_script_arguments("C:/Temp/zelvo-refresh-shortcut-icons.ps1", "C:/Apps/Roda", "ZelvoDesktop", ""), expected);
}

} // namespace
