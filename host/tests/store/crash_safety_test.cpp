// A process killed in the middle of saving must leave the database readable and every value
// either as it was before the save or as the save wrote it, never half-written.

#include "store/app_cache_store.h"

#include "platform/memory_credential_store.h"
#include "store/encryption_key.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvo::store {
namespace {

// "round <n>|" followed by a filler that depends on n, so a mixed-up value shows.
std::string value_for(int round, std::size_t size)
{
    std::string value = "round " + std::to_string(round) + "|";
    value.resize(size, char('a' + round % 26));
    return value;
}

bool is_whole_value(std::string const& value, std::size_t size)
{
    if (value.size() != size || !value.starts_with("round "))
        return false;
    int round = std::stoi(value.substr(6));
    return value == value_for(round, size);
}

std::int64_t modification_time(std::filesystem::path const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

std::string integrity_check(std::filesystem::path const& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    std::string result = sqlite3_step(statement) == SQLITE_ROW ? reinterpret_cast<char const*>(sqlite3_column_text(statement, 0)) : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

TEST(CrashSafetyTest, KilledWriterLeavesWholeValues)
{
    zelvo::testing::TestFolder folder;
    auto credentials = std::make_shared<platform::MemoryCredentialStore>();
    ASSERT_TRUE(obtain_key(*credentials)); // the child inherits this key
    constexpr std::size_t kSize = 4 * 1024 * 1024;
    {
        auto store = open_store(folder.path(), credentials);
        ASSERT_TRUE(store) << store.message();
        ASSERT_TRUE((*store)->save("untouched", "stays as it is"));
    }

    for (int attempt = 0; attempt < 8; ++attempt) {
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_ends[0]);
            auto store = open_store(folder.path(), credentials);
            if (!store)
                ::_exit(2);
            for (int round = attempt * 1000;; ++round) {
                // Tell the parent a save is starting, then save.
                char tick = 1;
                if (::write(pipe_ends[1], &tick, 1) != 1)
                    ::_exit(3);
                if (!(*store)->save("snapshot", value_for(round, kSize)))
                    ::_exit(4);
            }
        }
        ::close(pipe_ends[1]);
        // Let a few saves finish, then kill the next one while it is writing: as soon as its
        // journal appears or the database file changes, plus a delay that moves with each
        // attempt.
        char tick;
        for (int i = 0; i < 2 + attempt % 3; ++i)
            ASSERT_EQ(::read(pipe_ends[0], &tick, 1), 1);
        auto const before = modification_time(folder / "zelvo.db");
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(folder / "zelvo.db-journal") && modification_time(folder / "zelvo.db") == before
            && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::this_thread::sleep_for(std::chrono::microseconds(attempt * 400));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipe_ends[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;

        auto store = open_store(folder.path(), credentials);
        ASSERT_TRUE(store) << "attempt " << attempt << ": " << store.message();
        EXPECT_EQ(integrity_check(folder / "zelvo.db"), "ok") << "attempt " << attempt;
        auto snapshot = (*store)->get("snapshot");
        ASSERT_TRUE(snapshot) << "attempt " << attempt << ": " << snapshot.message();
        ASSERT_TRUE(*snapshot) << "attempt " << attempt;
        EXPECT_TRUE(is_whole_value(**snapshot, kSize)) << "attempt " << attempt;
        auto untouched = (*store)->get("untouched");
        ASSERT_TRUE(untouched && *untouched);
        EXPECT_EQ(**untouched, "stays as it is");
    }
}

} // namespace
} // namespace zelvo::store
