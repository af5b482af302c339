/*
 * Tests base64_encode and base64_decode. Every tail length from zero to six bytes round-trips, and
 * the decoder refuses any input that is not canonical standard base64.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text)
{
    return { text.begin(), text.end() };
}

TEST(Base64Test, RoundTripsEveryTailLength)
{
    struct Case {
        std::string_view plain;
        std::string_view encoded;
    };
    Case const cases[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" }, { "\xFB\xFF", "+/8=" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(base64_encode(bytes_of(c.plain)), c.encoded);
        auto decoded = base64_decode(c.encoded);
        ASSERT_TRUE(decoded) << c.encoded << ": " << decoded.message();
        EXPECT_EQ(*decoded, bytes_of(c.plain));
    }
}

TEST(Base64Test, RejectsWhatIsNotCanonicalStandardBase64)
{
    // The inputs cover missing padding, a bare character, a newline, URL-safe characters, padding
    // in the wrong place, nonzero unused bits ("Zh=="), padding before the last group, and two
    // padded groups joined together.
    for (std::string_view bad : { "Zg=", "Zm9", "Z", "Zm9v\n", "Zm-v", "Zm_v", "Z===", "=Zm9", "Zm=v", "Zh==", "Zm9=", "Zg==Zg==" }) {
        auto decoded = base64_decode(bad);
        EXPECT_FALSE(decoded) << bad;
        if (!decoded) {
            EXPECT_FALSE(decoded.message().empty());
        }
    }
}

} // namespace
} // namespace zelvo
