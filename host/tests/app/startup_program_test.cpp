// Starts the real program from a copy in a temporary installation folder, with its own
// roaming and local data folders, and checks what the start-up hook leaves on disk. Needs a
// display and the Secret Service: run under scripts/with-desktop-session.

#include "support/test_folder.h"
#include "common/identity.h"
#include "app/build_settings.h"
#include "app/window_state.h"
#include "platform/known_folders.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zelvo::records {
namespace {

namespace fs = std::filesystem;
using zelvo::testing::read_file;
using zelvo::testing::TestFolder;
using zelvo::testing::write_file;

// The program sits at <build>/bin/ZelvoDesktop; this binary at <build>/host/.
std::optional<fs::path> program_path()
{
    if (char const* configured = std::getenv("ZELVO_DESKTOP_EXE"); configured && *configured)
        return fs::path(configured);
    auto here = platform::executable_dir();
    if (!here)
        return std::nullopt;
    auto candidate = here->parent_path() / "bin" / "ZelvoDesktop";
    std::error_code error;
    if (!fs::is_regular_file(candidate, error))
        return std::nullopt;
    return candidate;
}

struct Outcome {
    bool exited { false }; // by itself; false: still running when the test stopped it
    int exit_code { 0 };   // the exit status, or 128 + the number of the signal that ended it
    std::string error_output;
};

int exit_code_of(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<std::string> sql_text(fs::path const& db, std::string const& sql)
{
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return std::nullopt;
    }
    sqlite3_stmt* statement = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        out = reinterpret_cast<char const*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return out;
}

void create_legacy_store(fs::path const& folder, std::string const& plain_value)
{
    fs::create_directories(folder);
    sqlite3* handle = nullptr;
    sqlite3_open((folder / "zelvo.db").c_str(), &handle);
    std::string sql = "CREATE TABLE app_cache (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL, "
                      "updated_at TEXT NOT NULL DEFAULT (datetime('now')));"
                      "INSERT INTO app_cache (key, value, updated_at) VALUES ('legacy', '"
        + plain_value + "', '2020-01-01 00:00:00');";
    sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(handle);
}

class StartupProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char const* display = std::getenv("DISPLAY");
        char const* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!display || !*display || !bus || !*bus)
            GTEST_SKIP() << "needs a display and a D-Bus session: run under scripts/with-desktop-session";
        auto program = program_path();
        if (!program)
            GTEST_SKIP() << "ZelvoDesktop is not built next to the tests";
        m_install = m_root / "install";
        m_roaming = m_root / "roaming";
        m_local = m_root / "local";
        fs::create_directories(m_install);
        fs::create_directories(m_roaming);
        fs::create_directories(m_local);
        // A copy, so the installation folder (the executable's) is ours alone.
        fs::copy_file(*program, m_install / "ZelvoDesktop");
    }

    fs::path record_file() const { return m_local / "ZelvoNet" / "active-install-dir.txt"; }
    fs::path window_state_file() const { return m_roaming / kAppIdentifier / kWindowStateFileName; }

    // Runs the program until it exits by itself or the hook's last record appears; then asks it
    // to end with the termination signal, as a desktop session would.
    Outcome run_program()
    {
        std::error_code ignored;
        fs::remove(window_state_file(), ignored);
        auto error_file = m_root / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e) {
            std::string_view entry(*e);
            if (!entry.starts_with("APPDATA=") && !entry.starts_with("LOCALAPPDATA=") && !entry.starts_with("ZELVO_DEV_URL="))
                env_text.emplace_back(entry);
        }
        env_text.push_back("APPDATA=" + m_roaming.string());
        env_text.push_back("LOCALAPPDATA=" + m_local.string());
        std::vector<char*> env;
        for (auto& e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);

        auto exe = (m_install / "ZelvoDesktop").string();
        char* argv[] = { exe.data(), nullptr };
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        Outcome outcome;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start the program: " << std::strerror(spawned);
            return outcome;
        }

        // The record is the hook's step after the store opened; its presence means the
        // hook went through. Waits are bounded so a hung start fails instead of blocking.
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                outcome.exited = true;
                outcome.exit_code = exit_code_of(status);
                break;
            }
            std::error_code error;
            bool recorded = fs::exists(record_file(), error);
            if (recorded || std::chrono::steady_clock::now() > give_up) {
                if (!recorded)
                    ADD_FAILURE() << "the program neither exited nor finished its start-up hook";
                // The signal is taken by the event loop, so it may come at once: whatever the
                // program does before (or instead of) getting there shows in its exit status.
                ::kill(pid, SIGTERM);
                auto const kill_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (::waitpid(pid, &status, WNOHANG) != pid) {
                    if (std::chrono::steady_clock::now() > kill_deadline) {
                        ADD_FAILURE() << "the program did not end on the termination signal";
                        ::kill(pid, SIGKILL);
                        ::waitpid(pid, &status, 0);
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                outcome.exit_code = exit_code_of(status);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        outcome.error_output = read_file(error_file).value_or("");
        return outcome;
    }

    // Started, showed its window, and ended cleanly on the termination signal: exit status 0
    // and the shown window's state remembered on the way out.
    ::testing::AssertionResult ran_until_stopped(Outcome const& outcome) const
    {
        if (outcome.exited)
            return ::testing::AssertionFailure() << "exited by itself with " << outcome.exit_code << ": " << outcome.error_output;
        if (outcome.exit_code != 0)
            return ::testing::AssertionFailure() << "ended with " << outcome.exit_code << " when stopped: " << outcome.error_output;
        auto remembered = app::read_window_state(window_state_file(), kMainWindowLabel);
        if (!remembered || !remembered->visible)
            return ::testing::AssertionFailure() << "no shown window remembered in " << window_state_file();
        return ::testing::AssertionSuccess();
    }

    TestFolder m_root;
    fs::path m_install, m_roaming, m_local;
};

TEST_F(StartupProgramTest, SidecarChoosesTheCompanyStore)
{
    write_file(m_install / "company-profile.json", R"({"slug":" Acme Peças ","displayName":"Acme Peças Ltda"})");
    create_legacy_store(m_roaming / "com.zelvonet.other", "not used");

    ASSERT_TRUE(ran_until_stopped(run_program()));
    EXPECT_TRUE(fs::is_regular_file(m_roaming / "com.zelvonet.acmepeas" / "zelvo.db"));
    EXPECT_FALSE(fs::exists(m_roaming / "com.zelvonet.desktop" / "zelvo.db"));
    EXPECT_EQ(read_file(m_install / "company-slug.txt"), std::string("Acme Peças"));
    EXPECT_EQ(read_file(m_install / "company-display-name.txt"), std::string("Acme Peças Ltda"));
    EXPECT_EQ(read_file(record_file()), fs::canonical(m_install).string());
    // The other company's store is not touched.
    EXPECT_EQ(sql_text(m_roaming / "com.zelvonet.other" / "zelvo.db", "SELECT value FROM app_cache"), "not used");
}

// This build carries a default profile, so without a sidecar its company's store opens from the
// first start, as the page will write that profile beside the program; legacy folders, one or
// several, are left alone (their discovery without a default is covered by the records tests).
TEST_F(StartupProgramTest, WithoutSidecarTheBuildDefaultComesBeforeLegacyFolders)
{
    std::string const slug = settings::kDefaultProfileSlug;
    ASSERT_FALSE(slug.empty());
    for (int legacy_folders : { 0, 1, 2 }) {
        if (legacy_folders == 1)
            create_legacy_store(m_roaming / "com.zelvonet.acme", "a");
        if (legacy_folders == 2)
            create_legacy_store(m_roaming / "com.zelvonet.beta", "b");
        fs::remove(record_file());
        ASSERT_TRUE(ran_until_stopped(run_program())) << legacy_folders;
        EXPECT_TRUE(fs::is_regular_file(m_roaming / ("com.zelvonet." + slug) / "zelvo.db")) << legacy_folders;
        EXPECT_FALSE(fs::exists(m_roaming / "com.zelvonet.desktop" / "zelvo.db")) << legacy_folders;
        EXPECT_EQ(read_file(m_install / "company-slug.txt"), slug) << legacy_folders;
        EXPECT_EQ(read_file(m_install / "company-display-name.txt"), std::string(settings::kDefaultProfileDisplayName))
            << legacy_folders;
        EXPECT_TRUE(fs::exists(record_file())) << legacy_folders;
    }
    // Neither legacy store was opened, so their plain values stay plain.
    EXPECT_EQ(sql_text(m_roaming / "com.zelvonet.acme" / "zelvo.db", "SELECT value FROM app_cache"), "a");
    EXPECT_EQ(sql_text(m_roaming / "com.zelvonet.beta" / "zelvo.db", "SELECT value FROM app_cache"), "b");
}

TEST_F(StartupProgramTest, FailuresEndStartUpWithTheirText)
{
    struct Case {
        char const* name;
        std::function<void()> arrange;
        std::string message;
    };
    Case const cases[] = {
        { "slug with nothing usable",
            [&] { write_file(m_install / "company-profile.json", R"({"slug":"ÇÃÕ","displayName":"X"})"); },
            "Slug da empresa inválido." },
        { "store file that is not a database",
            [&] {
                write_file(m_install / "company-profile.json", R"({"slug":"acme","displayName":"Acme"})");
                write_file(m_roaming / "com.zelvonet.acme" / "zelvo.db", std::string(4096, 'x'));
            },
            "file is not a database" },
    };
    for (auto const& c : cases) {
        c.arrange();
        auto outcome = run_program();
        ASSERT_TRUE(outcome.exited) << c.name;
        EXPECT_NE(outcome.exit_code, 0) << c.name;
        EXPECT_NE(outcome.error_output.find(c.message), std::string::npos) << c.name << ": " << outcome.error_output;
        EXPECT_FALSE(fs::exists(record_file())) << c.name; // the hook stopped before its last steps
    }
    // The broken store file is left as it was.
    EXPECT_EQ(read_file(m_roaming / "com.zelvonet.acme" / "zelvo.db"), std::string(4096, 'x'));
}

} // namespace
} // namespace zelvo::records
