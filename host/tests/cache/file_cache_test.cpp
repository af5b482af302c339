/*
 * Exercises the asset cache: resolving paths under a root, saving, checking existence, looking
 * files up by an extension list, clearing, and downloading into the cache, then the same
 * operations through the bridge command table. Each test builds a fresh TestFolder and uses its
 * "cache" subfolder as the root, so no state carries from one test to the next. Many checks end
 * with leftovers to confirm that no ".part" file is left anywhere under the root. FileSizeLimit
 * lowers the file size limit for one scope so that a save fails part-way, which lets a test check
 * that the earlier file survives.
 */
#include "cache/cache_paths.h"
#include "cache/file_cache.h"
#include "commands/cache_commands.h"
#include "support/loopback_server.h"
#include "support/test_folder.h"

#include "bridge/command_table.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using namespace zelvo;
using namespace zelvo::testing;
namespace fs = std::filesystem;

namespace {

// Collects the paths of all ".part" files at any depth below folder. Because the error_code
// overloads are used, a missing folder or an unreadable entry ends the walk with whatever was
// found so far instead of throwing. A root that does not exist therefore gives an empty list.
std::vector<std::string> leftovers(fs::path const& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().extension() == ".part")
            names.push_back(it->path().string());
    }
    return names;
}

// Each accepted path must resolve to the root text joined by "/" to the unchanged relative text,
// and each refused one must carry kRefusedPathMessage. The cases show the rule: any ".." component
// is refused, even "a/b/.." which stays inside. Names that only contain dots pass, and so do "."
// components. Backslashes count as separators. Drive letters, absolute paths, UNC prefixes and an
// embedded NUL are all refused.
TEST(CachePaths, HostilePathsAreRefusedAndOthersStayInside)
{
    TestFolder home;
    fs::path root = home / "cache";
    struct Case {
        std::string relative;
        bool accepted;
    };
    // The NUL case is built with an explicit length of 10 so the string keeps the bytes after the
    // NUL. A plain literal would stop at "x.png".
    Case const cases[] = {
        { "companies/7/logo.png", true },
        { "products/7/9/main.webp", true },
        { "a/./b.png", true },
        { "%2e%2e/x.png", true }, // no decoding: a folder literally named so, inside the root
        { "..x/y.png", true },
        { "x../y.png", true },
        { "...", true },
        { "../x.png", false },
        { "..", false },
        { "a/../../x.png", false },
        { "a/b/..", false },
        { "a\\..\\..\\x.png", false },
        { "C:/x.png", false },
        { "c:x.png", false },
        { "Z:\\x.png", false },
        { "/etc/passwd", false },
        { "\\x.png", false },
        { "\\\\server\\share\\x.png", false },
        { std::string("x.png\0.txt", 10), false },
    };
    for (auto const& c : cases) {
        auto resolved = cache::resolve_cache_path(root, c.relative);
        EXPECT_EQ(bool(resolved), c.accepted) << c.relative;
        if (resolved) {
            // Accepted paths are not normalised: "a/./b.png" comes back as root + "/a/./b.png",
            // not root + "/a/b.png".
            EXPECT_EQ(resolved->text, root.string() + "/" + c.relative);
        } else {
            EXPECT_EQ(resolved.message(), cache::kRefusedPathMessage);
        }
    }
}

// Links are followed when a path is judged. A directory link or a file link whose target lies
// outside the root makes the path refused, even for a file that does not exist yet
// (escape/new.png). A link whose target stays inside the root (alias) is accepted.
TEST(CachePaths, SymlinksMayNotLeadOutOfTheRoot)
{
    TestFolder home;
    fs::path root = home / "cache";
    fs::create_directories(root / "inside");
    fs::create_directories(home / "outside");
    write_file(home / "outside/secret.txt", "x");
    fs::create_directory_symlink(home / "outside", root / "escape");
    fs::create_symlink(home / "outside/secret.txt", root / "secret.png");
    fs::create_directory_symlink(root / "inside", root / "alias");

    EXPECT_FALSE(cache::resolve_cache_path(root, "escape/new.png"));
    EXPECT_FALSE(cache::resolve_cache_path(root, "escape/secret.txt"));
    EXPECT_FALSE(cache::resolve_cache_path(root, "secret.png"));
    EXPECT_TRUE(cache::resolve_cache_path(root, "alias/logo.png"));

    // Nothing is written through the escaping link.
    EXPECT_FALSE(cache::save_cache_file(root, "escape/new.png", "data"));
    // Checking the outside folder, and not only the return value, shows that no file was created
    // through the link.
    EXPECT_FALSE(fs::exists(home / "outside/new.png"));
}

// The root does not exist before the first save, so save_cache_file must create it together with
// companies/7 on the way down.
TEST(FileCache, SaveExistsPathAndResolve)
{
    TestFolder home;
    fs::path root = home / "cache";

    auto saved = cache::save_cache_file(root, "companies/7/logo.png", "png bytes");
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(*saved, root.string() + "/companies/7/logo.png");
    EXPECT_EQ(read_file(root / "companies/7/logo.png"), "png bytes");
    // A second save to the same path replaces the content, and afterwards no .part file may
    // remain.
    ASSERT_TRUE(cache::save_cache_file(root, "companies/7/logo.png", "newer"));
    EXPECT_EQ(read_file(root / "companies/7/logo.png"), "newer");
    EXPECT_TRUE(leftovers(root).empty());

    struct Case {
        std::string relative;
        bool exists;
    };
    Case const cases[] = {
        { "companies/7/logo.png", true },
        { "companies/7", true }, // a folder counts as an entry
        { "companies/7/capa.png", false },
    };
    for (auto const& c : cases) {
        // cache_file_exists returns a Result wrapping a bool, so dereferencing it assumes the path
        // was accepted. The refused "../x.png" below makes the Result itself false rather than
        // yielding false.
        EXPECT_EQ(*cache::cache_file_exists(root, c.relative), c.exists) << c.relative;
        auto path = cache::get_cache_file_path(root, c.relative);
        if (c.exists) {
            EXPECT_EQ(*path, root.string() + "/" + c.relative);
        } else {
            EXPECT_EQ(path.message(), "Arquivo não encontrado no cache.");
        }
    }
    EXPECT_FALSE(cache::cache_file_exists(root, "../x.png"));

    // With only main.jpg present, the .jpg is found. Once main.webp is also saved, the .webp wins
    // because it comes first in the list. So the order of the list decides, not which file was
    // saved first.
    ASSERT_TRUE(cache::save_cache_file(root, "products/7/9/main.jpg", "jpg"));
    std::vector<std::string> const all { ".webp", ".png", ".jpg", ".gif" };
    EXPECT_EQ(cache::resolve_cache_file(root, "products/7/9/main", all)->value_or(""), root.string() + "/products/7/9/main.jpg");
    ASSERT_TRUE(cache::save_cache_file(root, "products/7/9/main.webp", "webp"));
    EXPECT_EQ(cache::resolve_cache_file(root, "products/7/9/main", all)->value_or(""), root.string() + "/products/7/9/main.webp");
    // An empty extension list and a base with no match both succeed and hold an empty optional.
    // Only a refused base, such as "../main", makes the outer Result fail.
    EXPECT_EQ(*cache::resolve_cache_file(root, "products/7/9/main", {}), std::nullopt);
    EXPECT_EQ(*cache::resolve_cache_file(root, "products/7/8/main", all), std::nullopt);
    EXPECT_FALSE(cache::resolve_cache_file(root, "../main", all));
}

// Files may grow no larger than `bytes` while the object lives (also for root); a write past
// it fails with "File too large" instead of ending the process.
class FileSizeLimit {
public:
    // Saves the current limits and the SIGXFSZ handler, then lowers only the soft limit (rlim_cur)
    // and leaves the hard limit as read. The signal is set to be ignored before the limit drops,
    // so no write can hit the new limit while the default action would still end the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores the limit before the handler. Once the old limit is back no write can raise the
    // signal, so restoring the default handler afterwards cannot end the test.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_old_handler);
    }

private:
    // Holds both the soft and the hard limit as read at construction.
    rlimit m_old {};
    void (*m_old_handler)(int) { nullptr };
};

// A save cut short by the size limit must fail with a message naming the file and keep the old
// content. A folder standing where the file goes, or a file standing where a parent folder goes,
// must also fail. None of the three may leave a .part file.
TEST(FileCache, FailedWritesLeaveTheOldFileAndNoTemporaries)
{
    TestFolder home;
    fs::path root = home / "cache";
    ASSERT_TRUE(cache::save_cache_file(root, "products/1/main.png", "old image"));
    {
        // 4096 bytes is far below the 256 KiB body (262144 bytes), so the write fails part-way
        // rather than being refused up front.
        FileSizeLimit limit(4096);
        auto cut = cache::save_cache_file(root, "products/1/main.png", std::string(256 * 1024, 'n'));
        ASSERT_FALSE(cut);
        EXPECT_NE(cut.message().find("main.png"), std::string::npos) << cut.message();
    }
    // The target still holds its earlier bytes after a save that failed mid-write.
    EXPECT_EQ(read_file(root / "products/1/main.png"), "old image");

    fs::create_directories(root / "products/2/main.png"); // a folder where the file would go
    auto saved = cache::save_cache_file(root, "products/2/main.png", "bytes");
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.message().find("main.png"), std::string::npos) << saved.message();
    write_file(root / "companies", "a file where a folder would go");
    auto blocked = cache::save_cache_file(root, "companies/7/logo.png", "bytes");
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(leftovers(root).empty());
}

// clear_asset_cache succeeds on a missing root by creating it. On a filled root it removes all
// content, nested folders included, but keeps the root folder itself, which must then be empty.
TEST(FileCache, ClearRemovesEverythingAndRecreatesTheRoot)
{
    TestFolder home;
    fs::path root = home / "cache";
    ASSERT_TRUE(cache::clear_asset_cache(root)); // root did not exist
    EXPECT_TRUE(fs::is_directory(root));
    ASSERT_TRUE(cache::save_cache_file(root, "companies/7/logo.png", "x"));
    ASSERT_TRUE(cache::save_cache_file(root, "tenants/rodaforte/brand/logo.png", "x"));
    ASSERT_TRUE(cache::clear_asset_cache(root));
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_TRUE(fs::is_empty(root));
}

// download_cache_file must follow a redirect and store the final body. After a 404, a 500 or a
// timeout it must fail with the status text or the client's text and keep the file already cached
// unchanged. A refused path must fail before any request is made.
TEST(DownloadCacheFile, StoresOnlyCompleteSuccessfulBodies)
{
    TestFolder home;
    fs::path root = home / "cache";
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/moved.png", [](auto const&, auto& res) { res.set_redirect("/image.png", 301); });
        s.Get("/image.png", [](auto const&, auto& res) { res.set_content("fresh image", "image/png"); });
        s.Get("/missing.png", [](auto const&, auto& res) { res.status = 404; res.set_content("not here", "text/plain"); });
        s.Get("/broken.png", [](auto const&, auto& res) { res.status = 500; });
    });
    // Writes a raw reply that announces 100000 bytes but then sends only short pieces, about ten
    // per second, for at most ten seconds, stopping early once a send fails. With the 2-second
    // limit the download times out while data is still arriving.
    RawServer stalling([](std::string const&, int fd) {
        send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\npartial");
        for (int i = 0; i < 100 && send_all(fd, "more"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });

    // The 301 from /moved.png is followed, and the body of /image.png is what ends up in the file.
    auto moved = cache::download_cache_file(root, server.url("/moved.png"), "products/1/2/main.png", std::chrono::seconds(30));
    ASSERT_TRUE(moved) << moved.message();
    EXPECT_EQ(*moved, root.string() + "/products/1/2/main.png");
    EXPECT_EQ(read_file(root / "products/1/2/main.png"), "fresh image");

    struct Case {
        std::string url;
        std::string error_part;
    };
    Case const cases[] = {
        { server.url("/missing.png"), "Falha ao baixar arquivo (404 Not Found)" },
        { server.url("/broken.png"), "Falha ao baixar arquivo (500 Internal Server Error)" },
        { stalling.url("/slow.png"), "Operation timed out" },
    };
    for (auto const& c : cases) {
        // Every failure targets the path that already holds "fresh image", which is read back to
        // show that a failed download does not change it.
        auto failed = cache::download_cache_file(root, c.url, "products/1/2/main.png", std::chrono::seconds(2));
        ASSERT_FALSE(failed) << c.url;
        EXPECT_NE(failed.message().find(c.error_part), std::string::npos) << failed.message();
        EXPECT_EQ(read_file(root / "products/1/2/main.png"), "fresh image") << c.url;
    }
    EXPECT_TRUE(leftovers(root).empty());

    // A refused path is refused before anything is fetched.
    auto refused = cache::download_cache_file(root, server.url("/image.png"), "../escape.png", std::chrono::seconds(30));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.message(), cache::kRefusedPathMessage);
    // The file is checked one level above the root, where "../escape.png" would have landed.
    EXPECT_FALSE(fs::exists(home / "escape.png"));
}

// The commands read their root from the local data folder.
class CacheCommands : public ::testing::Test {
protected:
    // LOCALAPPDATA is set under the test home before register_cache_commands runs, because the
    // root comes from platform::system_user_folders() called at that point. m_home must stay
    // declared before m_local, since members are initialised in declaration order and m_local's
    // initialiser reads m_home.
    CacheCommands()
        : m_local("LOCALAPPDATA", (m_home / "local").string())
    {
        commands::register_cache_commands(m_table, platform::system_user_folders());
    }

    // Finds the command by name and runs its handler through bridge::run_handler with the JSON
    // wrapped in bridge::Args.
    Result<Json> call(std::string const& name, Json args) const
    {
        auto const* command = m_table.find(name);
        EXPECT_NE(command, nullptr) << name;
        return bridge::run_handler(command->handler, bridge::Args(name, std::move(args)));
    }

    // Expected cache root: the application's folder inside the local data folder set in the
    // constructor.
    fs::path root() const { return m_home / "local/com.zelvonet.desktop"; }

    TestFolder m_home;
    ScopedEnv m_local;
    bridge::CommandTable m_table;
};

TEST_F(CacheCommands, RoundTripThroughTheBridgeShapes)
{
    // data is a JSON array of byte values, and each number becomes one byte of the file, so 0 and
    // 255 are written as raw bytes.
    auto saved = call("save_cache_file", Json { { "relativePath", "companies/7/logo.png" }, { "data", Json { 137, 80, 78, 71, 0, 255 } } });
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(*saved, root().string() + "/companies/7/logo.png");
    EXPECT_EQ(read_file(root() / "companies/7/logo.png"), std::string("\x89PNG\0\xFF", 6));

    EXPECT_EQ(*call("cache_file_exists", Json { { "relativePath", "companies/7/logo.png" } }), true);
    EXPECT_EQ(*call("cache_file_exists", Json { { "relativePath", "companies/7/capa.png" } }), false);
    EXPECT_EQ(*call("get_cache_file_path", Json { { "relativePath", "companies/7" } }), root().string() + "/companies/7");
    EXPECT_EQ(call("get_cache_file_path", Json { { "relativePath", "nada.png" } }).message(), "Arquivo não encontrado no cache.");
    EXPECT_EQ(*call("resolve_cache_file", Json { { "basePath", "companies/7/logo" }, { "extensions", Json { ".webp", ".png" } } }),
        root().string() + "/companies/7/logo.png");
    // A lookup with no match, here an empty extension list, answers JSON null, and clearing also
    // answers null.
    EXPECT_EQ(*call("resolve_cache_file", Json { { "basePath", "companies/7/logo" }, { "extensions", Json::array() } }), nullptr);
    EXPECT_EQ(*call("clear_asset_cache", Json::object()), nullptr);
    EXPECT_FALSE(fs::exists(root() / "companies"));

    struct Case {
        char const* name;
        Json args;
    };
    // Each call must fail: escaping or absolute paths, a byte value above 255, a save without
    // data, and a download given only a url.
    Case const refused[] = {
        { "save_cache_file", Json { { "relativePath", "../x.png" }, { "data", Json::array() } } },
        { "save_cache_file", Json { { "relativePath", "ok.png" }, { "data", Json { 256 } } } },
        { "save_cache_file", Json { { "relativePath", "ok.png" } } },
        { "cache_file_exists", Json { { "relativePath", "C:/x.png" } } },
        { "get_cache_file_path", Json { { "relativePath", "/etc/passwd" } } },
        { "resolve_cache_file", Json { { "basePath", "../../x" }, { "extensions", Json { ".png" } } } },
        { "download_cache_file", Json { { "url", "http://127.0.0.1:1/x.png" } } },
    };
    for (auto const& c : refused) {
        auto result = call(c.name, c.args);
        EXPECT_FALSE(result) << c.name << " " << c.args.dump();
    }
    // The case with byte value 256 must not create ok.png, so the data is checked before anything
    // is written.
    EXPECT_FALSE(fs::exists(root() / "ok.png"));
}

} // namespace
