/*
 * Tests the UTF-8 helpers. trim_white_space removes Unicode white space from both ends, and
 * find_invalid_utf8 reports the byte offset of the first bad sequence. to_utf8_lossy replaces
 * invalid bytes with U+FFFD, one replacement for each maximal invalid subsequence.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(Utf8Test, TrimAndValidity)
{
    // Trimming covers non-ASCII white space (no-break space, line separator, em space), not only
    // ASCII blanks.
    EXPECT_EQ(trim_white_space("\u00a0\t x y \u2028\n"), "x y");
    EXPECT_EQ(trim_white_space(" \u00e9\u2003"), "\u00e9");
    EXPECT_EQ(trim_white_space("   "), "");
    EXPECT_EQ(trim_white_space("x\xFF "), "x\xFF"); // invalid bytes stop trimming, never crash

    EXPECT_EQ(find_invalid_utf8("plain ascii text, long enough for words"), std::nullopt);
    // The 16 ASCII bytes before the valid two-byte sequence make sure that a longer run of plain
    // text before a multibyte character is still accepted.
    EXPECT_EQ(find_invalid_utf8("0123456789abcdef\xC3\xA9"), std::nullopt);
    // A lead byte with no continuation at the end is reported at its own offset, 10.
    EXPECT_EQ(find_invalid_utf8("0123456789\xC3"), std::optional<std::size_t>(10));
    EXPECT_EQ(find_invalid_utf8("ab\xED\xA0\x80"), std::optional<std::size_t>(2)); // surrogate
    EXPECT_EQ(find_invalid_utf8("\xC0\xAF"), std::optional<std::size_t>(0));       // overlong
    // Both the stray 0xFF and the truncated sequence at the end each become one U+FFFD.
    EXPECT_EQ(to_utf8_lossy("a\xFF" "b\xE2\x82"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// One U+FFFD per maximal invalid subsequence, as the page's TextDecoder decodes the same bytes.
TEST(Utf8Test, LossyDecodingReplacesEachMaximalInvalidSubsequence)
{
    // U+FFFD encoded in UTF-8, used to build the expected output of each case.
    std::string const fffd = "\xEF\xBF\xBD";
    struct Case {
        char const* what;
        std::string bytes;
        std::string text;
    };
    Case const cases[] = {
        { "two lone continuation bytes", "1\xB0\xBA" "2", "1" + fffd + fffd + "2" },
        { "three lone continuation bytes", "\x80\x80\x80", fffd + fffd + fffd },
        { "encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd },
        { "overlong slash", "\xC0\xAF", fffd + fffd },
        { "overlong three-byte form", "\xE0\x80\xAF", fffd + fffd + fffd },
        { "above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd },
        { "bytes never used", "a\xFE\xFF" "b", "a" + fffd + fffd + "b" },
        { "four-byte sequence cut off at the end", "x\xF0\x9F\x98", "x" + fffd },
        { "three-byte sequence cut off by ASCII", "\xE2\x82" "A", fffd + "A" },
        { "cut-off sequence then a valid one", "\xE2\x82\xC3\xA9", fffd + "\xC3\xA9" },
        { "valid multibyte kept", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" },
        { "empty", "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(to_utf8_lossy(c.bytes), c.text) << c.what;
}

} // namespace
} // namespace zelvo
