/*
 * Table check of is_newer_version: a leading v or V and surrounding blanks are ignored, parts
 * compare as numbers so 0.3.9 is older than 0.3.13, a trailing .0 counts as equal, a -beta suffix
 * or empty or unreadable text is never newer, and a part larger than 64-bit integers hold still
 * counts as larger.
 */
#include "update/version.h"

#include <gtest/gtest.h>

namespace zelvo::update {
namespace {

TEST(VersionTest, ComparesPartByPartAsNumbers)
{
    struct Case {
        char const* offered;
        char const* running;
        bool newer;
    };
    for (auto const& c : {
             Case { "0.3.14", "0.3.13", true },
             Case { "v0.3.14", "0.3.13", true },
             Case { " V0.3.14 ", "0.3.13", true },
             Case { "0.4", "0.3.13", true },
             Case { "1", "0.3.13", true },
             Case { "0.3.13", "0.3.13", false },
             Case { "0.3.13.0", "0.3.13", false },
             Case { "0.3.13-beta", "0.3.13", false },
             Case { "0.3.9", "0.3.13", false },
             Case { "0.3.12", "0.3.13", false },
             Case { "", "0.3.13", false },
             Case { "x.y.z", "0.0.0", false },
             Case { "0.3.13.1", "0.3.13", true },
             Case { "99999999999999999999999.0", "0.3.13", true },
         })
        EXPECT_EQ(is_newer_version(c.offered, c.running), c.newer) << c.offered << " against " << c.running;
}

} // namespace
} // namespace zelvo::update
