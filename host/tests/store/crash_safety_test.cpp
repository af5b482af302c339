// A process killed in the middle of saving must leave the database readable and every value
// either as it was before the save or as the save wrote it, never half-written, and never older
// than the last save that completed.

#include "store/app_cache_store.h"

#include "platform/memory_credential_store.h"
#include "store/encryption_key.h"
#include "support/store_files.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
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

// The round a whole value was written in, or nothing for a mixed-up or cut value.
std::optional<int> round_of(std::string const& value, std::size_t size)
{
    if (value.size() != size || !value.starts_with("round "))
        return std::nullopt;
    int round = std::stoi(value.substr(6));
    if (value != value_for(round, size))
        return std::nullopt;
    return round;
}

// Where in a save the writer is killed; each is an event of the file system, not a delay.
enum class KillPoint {
    JournalWritten,  // the rollback journal got its first bytes
    DatabaseWritten, // the database file itself is being changed, the journal still there
};

// Waits, through inotify on the folder, until a save reaches the kill point. False when it
// has not within twenty seconds.
bool wait_for(KillPoint point, std::filesystem::path const& folder)
{
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY | IN_DELETE) < 0) {
        if (watch >= 0)
            ::close(watch);
        return false;
    }
    // A save may already be under way when the watch starts.
    bool journal = std::filesystem::exists(folder / "zelvo.db-journal");
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd readable { watch, POLLIN, 0 };
        if (std::chrono::steady_clock::now() > give_up || ::poll(&readable, 1, 1000) <= 0) {
            ::close(watch);
            return false;
        }
        ssize_t length = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            auto const* event = reinterpret_cast<inotify_event const*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
            if (name == "zelvo.db-journal") {
                if (event->mask & IN_DELETE)
                    journal = false;
                if (event->mask & IN_CREATE)
                    journal = true;
                if ((event->mask & IN_MODIFY) && point == KillPoint::JournalWritten) {
                    ::close(watch);
                    return true;
                }
            } else if (name == "zelvo.db" && (event->mask & IN_MODIFY) && journal && point == KillPoint::DatabaseWritten) {
                ::close(watch);
                return true;
            }
        }
    }
}

TEST(CrashSafetyTest, KilledWriterLeavesWholeValuesNoOlderThanTheLastSave)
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

    int hot_journals = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int pipe_ends[2];
        ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_ends[0]);
            auto store = open_store(folder.path(), credentials);
            if (!store)
                ::_exit(2);
            for (int round = attempt * 1000;; ++round) {
                if (!(*store)->save("snapshot", value_for(round, kSize)))
                    ::_exit(4);
                // Tell the parent this round's save has completed.
                if (::write(pipe_ends[1], &round, sizeof round) != sizeof round)
                    ::_exit(3);
            }
        }
        ::close(pipe_ends[1]);
        // Let a few saves complete, then kill the writer inside a later one.
        int last_completed = -1;
        for (int i = 0; i < 1 + attempt % 3; ++i)
            ASSERT_EQ(::read(pipe_ends[0], &last_completed, sizeof last_completed), ssize_t(sizeof last_completed));
        auto const point = attempt % 2 == 0 ? KillPoint::JournalWritten : KillPoint::DatabaseWritten;
        bool const reached = wait_for(point, folder.path());
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(reached) << "attempt " << attempt << ": no save reached the kill point";
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
        // Rounds that completed while the parent was watching.
        for (int round = 0; ::read(pipe_ends[0], &round, sizeof round) == ssize_t(sizeof round);)
            last_completed = round;
        ::close(pipe_ends[0]);
        bool const hot = zelvo::testing::has_hot_journal(folder.path());
        hot_journals += hot;

        auto store = open_store(folder.path(), credentials);
        ASSERT_TRUE(store) << "attempt " << attempt << ": " << store.message();
        EXPECT_EQ(zelvo::testing::integrity_check(folder / "zelvo.db"), "ok") << "attempt " << attempt;
        auto snapshot = (*store)->get("snapshot");
        ASSERT_TRUE(snapshot) << "attempt " << attempt << ": " << snapshot.message();
        ASSERT_TRUE(*snapshot) << "attempt " << attempt;
        auto round = round_of(**snapshot, kSize);
        ASSERT_TRUE(round) << "attempt " << attempt << ": a mixed-up value";
        // The save in flight is rolled back (a hot journal says it never committed) or has
        // committed just before the kill; nothing older than the last completed save comes back.
        if (hot)
            EXPECT_EQ(*round, last_completed) << "attempt " << attempt;
        else
            EXPECT_TRUE(*round == last_completed || *round == last_completed + 1) << "attempt " << attempt << ": round " << *round << ", last completed " << last_completed;
        auto untouched = (*store)->get("untouched");
        ASSERT_TRUE(untouched && *untouched);
        EXPECT_EQ(**untouched, "stays as it is");
    }
    // Otherwise every kill came between two saves and nothing above was put to the test.
    EXPECT_GE(hot_journals, 1);
}

} // namespace
} // namespace zelvo::store
