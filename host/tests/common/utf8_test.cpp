#include "common/utf8.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(Utf8Test, TrimAndValidity)
{
    EXPECT_EQ(trim_white_space("\u00a0\t x y \u2028\n"), "x y");
    EXPECT_EQ(trim_white_space(" \u00e9\u2003"), "\u00e9");
    EXPECT_EQ(trim_white_space("   "), "");
    EXPECT_EQ(trim_white_space("x\xFF "), "x\xFF"); // invalid bytes stop trimming, never crash

    EXPECT_EQ(find_invalid_utf8("plain ascii text, long enough for words"), std::nullopt);
    EXPECT_EQ(find_invalid_utf8("0123456789abcdef\xC3\xA9"), std::nullopt);
    EXPECT_EQ(find_invalid_utf8("0123456789\xC3"), std::optional<std::size_t>(10));
    EXPECT_EQ(find_invalid_utf8("ab\xED\xA0\x80"), std::optional<std::size_t>(2)); // surrogate
    EXPECT_EQ(find_invalid_utf8("\xC0\xAF"), std::optional<std::size_t>(0));       // overlong
    EXPECT_EQ(to_utf8_lossy("a\xFF" "b\xE2\x82"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

} // namespace
} // namespace zelvo
