/*
 * Tests two pieces that touch disk. AssetScopes and serve_asset admit only existing regular files
 * that resolve inside a configured folder. The window-state file is written and read per window
 * label and ignores broken contents. Each test gets a fresh TempDir, removed when the test ends.
 */
#include "app/asset_protocol.h"
#include "app/window_state.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zelvo;
using namespace zelvo::app;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir()
    {
        // The process id plus a per-process counter keep names apart across parallel test
        // processes and within one; remove_all clears any leftover from an earlier run.
        path = fs::temp_directory_path() / ("zelvo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    static int& counter()
    {
        // A function-local static needs no definition outside the struct.
        static int value = 0;
        return value;
    }
};

void write_file(fs::path const& path, std::string const& text)
{
    // Parent folders are made first; binary mode writes the bytes as given.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(AssetProtocol, AllowsOnlyFilesBelowTheScopes)
{
    TempDir tmp;
    auto scope = tmp.path / "local" / "com.zelvonet.desktop";
    write_file(scope / "products" / "1" / "2" / "main.webp", "img");
    write_file(tmp.path / "outside" / "secret.txt", "secret");
    fs::create_directories(scope / "links");
    // Links inside the scope that point outside it check that allow resolves links instead of
    // trusting the spelled path.
    fs::create_symlink(tmp.path / "outside" / "secret.txt", scope / "links" / "escape.txt");
    fs::create_directory_symlink(tmp.path / "outside", scope / "links" / "outside-dir");
    // A sibling folder whose name starts with the scope's name would pass a plain string-prefix
    // check.
    write_file(tmp.path / "local" / "com.zelvonet.desktop-evil" / "x.png", "x");

    AssetScopes scopes({ scope });
    struct Case {
        fs::path path;
        bool allowed;
    };
    // A path that uses ".." yet ends inside the scope is allowed; a relative path, a folder and a
    // missing file are refused.
    Case const cases[] = {
        { scope / "products" / "1" / "2" / "main.webp", true },
        { scope / "products" / ".." / "products" / "1" / "2" / "main.webp", true },
        { scope / ".." / ".." / "outside" / "secret.txt", false },
        { scope / "links" / "escape.txt", false },
        { scope / "links" / "outside-dir" / "secret.txt", false },
        { tmp.path / "local" / "com.zelvonet.desktop-evil" / "x.png", false },
        { "/etc/passwd", false },
        { "products/1/2/main.webp", false },
        { scope / "products", false },
        { scope / "missing.png", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(scopes.allow(c.path).has_value(), c.allowed) << c.path;

    // serve_asset takes the path with a leading slash; it answers 200 with the .webp type and
    // body, and 403 outside the scope.
    auto served = serve_asset(scopes, "/" + (scope / "products/1/2/main.webp").string());
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.content_type, "image/webp");
    EXPECT_EQ(served.body, "img");
    EXPECT_EQ(serve_asset(scopes, "/etc/passwd").status, 403);
}

TEST(WindowState, RoundTripsAndIgnoresBrokenFiles)
{
    TempDir tmp;
    auto file = tmp.path / "com.zelvonet.desktop" / ".window-state.v2.json";
    // No file yet reads as nothing rather than an error.
    EXPECT_FALSE(read_window_state(file, "main"));

    platform::WindowGeometry g;
    g.width = 1100;
    g.height = 700;
    g.x = 20;
    g.y = 30;
    g.maximized = true;
    ASSERT_TRUE(write_window_state(file, "main", g));
    auto back = read_window_state(file, "main");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 1100);
    EXPECT_EQ(back->height, 700);
    EXPECT_EQ(back->x, 20);
    EXPECT_TRUE(back->maximized);
    // The state is stored per label, so an unknown label in a valid file reads as nothing.
    EXPECT_FALSE(read_window_state(file, "other"));

    // Empty, truncated, non-object, wrong-typed, negative or undecodable contents each read as
    // nothing, never a partial geometry.
    for (auto const* broken : { "", "{", "[]", "{\"main\": 3}", "{\"main\": {\"width\": \"big\", \"height\": 2}}",
             "{\"main\": {\"width\": -5, \"height\": 2}}", "\xff\xfe garbage" }) {
        write_file(file, broken);
        EXPECT_FALSE(read_window_state(file, "main")) << broken;
    }
    // A broken file is replaced by a good one on the next save.
    ASSERT_TRUE(write_window_state(file, "main", g));
    EXPECT_TRUE(read_window_state(file, "main"));
}
