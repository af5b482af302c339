/*
 * Checks that lies_within compares whole path components, so "/a/bc" is not inside "/a/b", and
 * that a trailing separator on the root or the root "/" still count as containing.
 */
#include "common/path_containment.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(PathContainment, ComponentWisePrefixOfCanonicalPaths)
{
    struct Case {
        char const* root;
        char const* target;
        bool inside;
    };
    Case const cases[] = {
        { "/a/b", "/a/b", true },
        { "/a/b", "/a/b/c.png", true },
        { "/a/b/", "/a/b/c.png", true }, // a trailing separator on the root
        { "/a/b", "/a/bc", false },
        { "/a/b", "/a", false },
        { "/a/b", "/x/b/c", false },
        { "/", "/anything", true },
    };
    for (auto const& c : cases)
        EXPECT_EQ(lies_within(c.root, c.target), c.inside) << c.root << " | " << c.target;
}

} // namespace
} // namespace zelvo
