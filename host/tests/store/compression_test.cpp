/*
 * Tests gzip compression and a streaming check of gzip input. Round trips must return the text,
 * and decompression accepts only one whole gzip member whose trailer checksum and length match.
 * GzipTextCheck is fed parts of any size and then finished, and finish returns the inflated
 * length. It refuses what decompression refuses, and it names the byte offset where UTF-8 first
 * breaks.
 */
#include "store/compression.h"

#include <gtest/gtest.h>

namespace zelvo::store {
namespace {

TEST(GzipTest, RoundTripsAndRefusesAnythingButOneWholeMember)
{
    std::string const text = "Peças \xE2\x80\xA6 " + std::string(100000, 'x') + " fim";
    auto packed = gzip_compress(text);
    ASSERT_TRUE(packed) << packed.message();
    EXPECT_LT(packed->size(), text.size() / 50);
    EXPECT_EQ(*gzip_decompress(*packed), text);
    EXPECT_EQ(*gzip_decompress(*gzip_compress("")), "");

    // Overwrites the last four bytes of a copy, the gzip trailer's length field, least significant
    // byte first.
    auto with_length = [&](std::uint32_t length) {
        auto copy = *packed;
        for (int i = 0; i < 4; ++i)
            copy[copy.size() - 4 + i] = char((length >> (8 * i)) & 0xFF);
        return copy;
    };
    // A changed checksum; a changed deflate byte may still decode to the same text, and the
    // cipher guards the stored bytes anyway.
    auto flipped = *packed;
    // Eight bytes from the end is the first byte of the trailer's checksum, so flipping one bit
    // there changes only the checksum.
    flipped[flipped.size() - 8] ^= 0x10;
    std::string const cases[] = {
        "",
        "not gzip at all, just some text", // announces a length far beyond what it could hold
        packed->substr(0, packed->size() - 1),
        packed->substr(0, packed->size() / 2),
        *packed + "trailing",
        with_length(std::uint32_t(text.size() + 1)),
        with_length(std::uint32_t(text.size() - 1)),
        flipped,
    };
    for (auto const& bad : cases) {
        auto result = gzip_decompress(bad);
        ASSERT_FALSE(result) << bad.size();
        EXPECT_EQ(result.message(), kBadGzipMessage);
    }
}

// Feeds `gzip` in parts of `part` bytes (0: whole) and finishes.
Result<std::size_t> check_in_parts(std::string_view gzip, std::size_t part)
{
    GzipTextCheck check;
    if (part == 0)
        part = gzip.size() + 1;
    for (std::size_t at = 0; at < gzip.size(); at += part)
        TRY_VOID(check.feed(gzip.substr(at, part)));
    return check.finish();
}

TEST(GzipTextCheckTest, ChecksAWholeUtf8MemberHoweverItsPartsAreCut)
{
    // Multi-byte characters across every window and part boundary: the text is longer than the
    // inflate window, and parts of 1 and 7 bytes cut everything.
    std::string text;
    // The loop runs past 700 KiB with characters of two, three and four bytes, so parts of 1 and 7
    // bytes split those characters across feed calls.
    while (text.size() < 700 * 1024)
        text += "Pe\xC3\xA7" "a \xE2\x80\xA6 \xF0\x9F\x94\xA7 " + std::to_string(text.size()) + ";";
    auto packed = *gzip_compress(text, 6);
    for (std::size_t part : { std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(4096), std::size_t(65536) }) {
        auto size = check_in_parts(packed, part);
        ASSERT_TRUE(size) << part << ": " << size.message();
        EXPECT_EQ(*size, text.size()) << part;
    }
    EXPECT_EQ(*check_in_parts(*gzip_compress(""), 3), 0u);

    auto flipped = packed;
    flipped[flipped.size() - 8] ^= 0x10;
    struct Case {
        char const* what;
        std::string gzip;
        std::string message;
    };
    // Counting from zero, byte 6 is the first bad byte in both texts: the \xFF, and the cut
    // sequence after "Peça ".
    std::string const invalid_at_6 = "invalid UTF-8 sequence at byte 6";
    Case const refused[] = {
        { "nothing", "", kBadGzipMessage },
        { "not gzip", "not gzip at all, just some text", kBadGzipMessage },
        { "cut short", packed.substr(0, packed.size() - 1), kBadGzipMessage },
        { "half", packed.substr(0, packed.size() / 2), kBadGzipMessage },
        { "bytes after the member", packed + "x", kBadGzipMessage },
        { "a second member", packed + packed, kBadGzipMessage },
        { "checksum", flipped, kBadGzipMessage },
        { "not UTF-8", *gzip_compress("Pe\xC3\xA7" "a \xFF fim"), invalid_at_6 + "" },
        { "a sequence cut at the end", *gzip_compress("Peça \xE2\x80"), invalid_at_6 + "" },
        { "a lone continuation", *gzip_compress(std::string(300 * 1024, 'a') + "\x80"), "invalid UTF-8 sequence at byte 307200" },
    };
    for (auto const& c : refused) {
        for (std::size_t part : { std::size_t(0), std::size_t(1), std::size_t(5) }) {
            auto result = check_in_parts(c.gzip, part);
            ASSERT_FALSE(result) << c.what << " / " << part;
            EXPECT_EQ(result.message(), c.message) << c.what << " / " << part;
        }
    }
}

} // namespace
} // namespace zelvo::store
