// A restart after an update must start the new program the update put at the installed path,
// not the replaced file this process still runs from. The case runs in a copy of this test
// binary that replaces itself and restarts, as the update flow does.

#include "support/test_folder.h"
#include "platform/known_folders.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace zelvo::platform {
namespace {

namespace fs = std::filesystem;

constexpr char const* kStageVariable = "ZELVO_TEST_RESTART_STAGE";
constexpr char const* kFolderVariable = "ZELVO_TEST_RESTART_FOLDER";
constexpr char const* kFilter = "--gtest_filter=ProcessRestart.*";

// Runs inside the copy: stands in for the program that an update replaces, then restarts.
void replace_self_and_restart(fs::path const& folder)
{
    std::string program = (folder / "ZelvoDesktop").string();
    std::string filter = kFilter;
    char* argv[] = { program.data(), filter.data(), const_cast<char*>("second argument"), nullptr };
    remember_process_arguments(3, argv);

    // The update: a new program written beside the old one and renamed over it.
    zelvo::testing::write_file(folder / "ZelvoDesktop.new",
        "#!/bin/sh\nprintf 'new program:%s|%s' \"$1\" \"$2\" > \"$ZELVO_TEST_RESTART_FOLDER/outcome.txt\"\n");
    fs::permissions(folder / "ZelvoDesktop.new", fs::perms::owner_all);
    fs::rename(folder / "ZelvoDesktop.new", folder / "ZelvoDesktop");

    ::setenv(kStageVariable, "restarted", 1);
    auto restarted = restart_process();
    zelvo::testing::write_file(folder / "outcome.txt", "restart failed: " + restarted.message());
    std::exit(1);
}

TEST(ProcessRestart, StartsTheInstalledProgramNotTheReplacedFile)
{
    char const* stage = std::getenv(kStageVariable);
    char const* folder_text = std::getenv(kFolderVariable);
    if (stage && folder_text) {
        if (std::string_view(stage) == "replace")
            replace_self_and_restart(folder_text);
        // Reached only when the restart ran the old, replaced file again.
        zelvo::testing::write_file(fs::path(folder_text) / "outcome.txt", "old program ran again");
        return;
    }

    zelvo::testing::TestFolder folder;
    auto self = executable_path();
    ASSERT_TRUE(self);
    auto copy = folder / "ZelvoDesktop";
    fs::copy_file(*self, copy);

    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        env_text.emplace_back(*e);
    env_text.push_back(std::string(kStageVariable) + "=replace");
    env_text.push_back(std::string(kFolderVariable) + "=" + folder.path().string());
    std::vector<char*> env;
    for (auto& e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = copy.string();
    std::string filter = kFilter;
    char* argv[] = { program.data(), filter.data(), nullptr };
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(spawned, 0);

    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > give_up) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the restarted program did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(zelvo::testing::read_file(folder / "outcome.txt"),
        std::string("new program:--gtest_filter=ProcessRestart.*|second argument"));
}

} // namespace
} // namespace zelvo::platform
