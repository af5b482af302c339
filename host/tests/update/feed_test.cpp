/*
 * Runs parse_feed for the target "linux-x86_64" with the installer type "deb" over a table of
 * feeds, checking which package address is chosen or that the feed is refused.
 */
#include "update/feed.h"

#include <gtest/gtest.h>

namespace zelvo::update {
namespace {

TEST(FeedTest, PicksThisPlatformsEntry)
{
    struct Case {
        char const* what;
        char const* feed;
        char const* url; // empty: the feed is refused
    };
    // The cases set the order of preference. A "<target>-<installer>" entry wins over the plain
    // target entry even when both are present, and a top-level url and signature pair is used when
    // there is no platforms object. A feed is refused when no entry matches, or when the address
    // is not https or has no host. It is also refused when the signature or version is missing, or
    // when the text is not a JSON object.
    for (auto const& c : std::initializer_list<Case> {
             { "installer-type entry first",
                 R"({"version":"1","platforms":{"linux-x86_64":{"url":"https://h/a","signature":"s"},"linux-x86_64-deb":{"url":"https://h/b","signature":"s"}}})",
                 "https://h/b" },
             { "plain target entry",
                 R"({"version":"1","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"s"},"linux-x86_64":{"url":"https://h/a","signature":"s"}}})",
                 "https://h/a" },
             { "flat pair", R"({"version":"1","url":"https://h/f","signature":"s"})", "https://h/f" },
             { "no entry for this platform", R"({"version":"1","platforms":{"darwin-aarch64":{"url":"https://h/a","signature":"s"}}})", "" },
             { "http package address", R"({"version":"1","platforms":{"linux-x86_64":{"url":"http://h/a","signature":"s"}}})", "" },
             { "address without host", R"({"version":"1","url":"https:///a","signature":"s"})", "" },
             { "no signature", R"({"version":"1","platforms":{"linux-x86_64":{"url":"https://h/a"}}})", "" },
             { "no version", R"({"platforms":{"linux-x86_64":{"url":"https://h/a","signature":"s"}}})", "" },
             { "not JSON", "<html>502</html>", "" },
             { "not an object", "[1]", "" },
         }) {
        auto release = parse_feed(c.feed, "linux-x86_64", "deb");
        if (std::string(c.url).empty()) {
            EXPECT_FALSE(release) << c.what;
            continue;
        }
        ASSERT_TRUE(release) << c.what << ": " << release.message();
        EXPECT_EQ(release->package_url, c.url) << c.what;
    }
}

// notes and pub_date are optional. A missing notes field reads as an empty string, while a missing
// pub_date leaves the optional empty, so the two fields are checked differently.
TEST(FeedTest, ReadsNotesAndDateWhenPresent)
{
    auto release = parse_feed(R"({"version":"0.3.14","notes":"a\nb","pub_date":"2026-12-01T12:00:00Z","url":"https://h/f","signature":"s"})",
        "linux-x86_64", "deb");
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "0.3.14");
    EXPECT_EQ(release->notes, "a\nb");
    EXPECT_EQ(release->pub_date, "2026-12-01T12:00:00Z");
    auto bare = parse_feed(R"({"version":"0.3.14","url":"https://h/f","signature":"s"})", "linux-x86_64", "deb");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->notes, "");
    EXPECT_FALSE(bare->pub_date);
}

} // namespace
} // namespace zelvo::update
