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

    auto with_length = [&](std::uint32_t length) {
        auto copy = *packed;
        for (int i = 0; i < 4; ++i)
            copy[copy.size() - 4 + i] = char((length >> (8 * i)) & 0xFF);
        return copy;
    };
    // A changed checksum; a changed deflate byte may still decode to the same text, and the
    // cipher guards the stored bytes anyway.
    auto flipped = *packed;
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

} // namespace
} // namespace zelvo::store
