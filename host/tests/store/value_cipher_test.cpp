/*
 * Checks the stored value format, "v1:" followed by base64 of the nonce, ciphertext and tag.
 * seal_value produces it, unpack_value splits it and open_value authenticates and decrypts it. The
 * tests also cover obtain_key, which creates a key in a credential store on first use and reads
 * the same key back afterwards. Every failure is checked by its message text, so changing a
 * message constant or a refusal text breaks these tests.
 */
#include "common/base64.h"
#include "store/encryption_key.h"
#include "store/value_cipher.h"

#include "platform/memory_credential_store.h"

#include <gtest/gtest.h>

namespace zelvo::store {
namespace {

class CipherTest : public ::testing::Test {
protected:
    // A key with every byte set to `fill`, so 7 and 8 give two distinct keys without a random
    // source.
    EncryptionKey key_of(std::uint8_t fill)
    {
        std::array<std::uint8_t, kKeySize> bytes;
        bytes.fill(fill);
        return EncryptionKey(bytes);
    }

    // Goes through both steps a reader takes: TRY returns an unpack failure as is, so a malformed
    // string fails before any decryption.
    Result<std::string> round_trip(EncryptionKey const& key, std::string_view stored)
    {
        auto parts = TRY(unpack_value(stored));
        return open_value(key, std::move(parts));
    }
};

TEST_F(CipherTest, EmptyTextHasNonceAndTagOnly)
{
    auto key = key_of(7);
    auto stored = seal_value(key, "");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->starts_with("v1:"));
    // Twelve nonce bytes plus sixteen tag bytes make 28 bytes, and base64 turns them into ceil(28
    // / 3) * 4 = 40 characters, one of them padding.
    EXPECT_EQ(stored->size(), 3u + 40u); // base64 of 12 + 16 bytes
    auto text = round_trip(key, *stored);
    ASSERT_TRUE(text) << text.message();
    EXPECT_EQ(*text, "");
}

TEST_F(CipherTest, FreshNonceEveryTime)
{
    auto key = key_of(7);
    auto a = seal_value(key, "Peças e acessórios");
    auto b = seal_value(key, "Peças e acessórios");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    // Twelve bytes encode to exactly sixteen base64 characters, so characters 3 to 18 are the
    // nonce alone and must differ between two seals.
    EXPECT_NE(a->substr(3, 16), b->substr(3, 16)); // the nonce leads the bytes
    EXPECT_EQ(*round_trip(key, *a), "Peças e acessórios");
    EXPECT_EQ(*round_trip(key, *b), "Peças e acessórios");
}

TEST_F(CipherTest, AnyAlteredByteOrWrongKeyFailsVerification)
{
    auto key = key_of(7);
    std::string const text = "catalogue snapshot";
    auto stored = seal_value(key, text);
    ASSERT_TRUE(stored);
    auto raw = *base64_decode(std::string_view(*stored).substr(3));

    // One byte of the nonce, of the ciphertext and of the tag.
    for (std::size_t at : { std::size_t(0), kNonceSize + 3, raw.size() - 1 }) {
        auto altered = raw;
        altered[at] ^= 0x01;
        auto result = round_trip(key, "v1:" + base64_encode(altered));
        ASSERT_FALSE(result) << "byte " << at;
        EXPECT_EQ(result.message(), kCipherErrorMessage);
    }
    // A well-formed value sealed under key 7 must fail authentication under key 8 with that same
    // message.
    auto wrong_key = round_trip(key_of(8), *stored);
    ASSERT_FALSE(wrong_key);
    EXPECT_EQ(wrong_key.message(), kCipherErrorMessage);
}

TEST_F(CipherTest, ShortAndMalformedValues)
{
    auto key = key_of(7);
    struct Case {
        std::string stored;
        std::string message; // empty: the base64 decoder's own text
    };
    std::vector<std::uint8_t> twelve(12, 1), thirteen(13, 1), twenty_seven(27, 1);
    // The cases show two kinds of failure. An empty or 12-byte payload is reported as corrupt,
    // while 13 and 27 bytes get as far as authentication and fail there. The last two cases, an
    // illegal character and missing padding, fail in the decoder.
    Case const cases[] = {
        { "v1:", kCorruptPayloadMessage },
        { "v1:" + base64_encode(twelve), kCorruptPayloadMessage },
        { "v1:" + base64_encode(thirteen), kCipherErrorMessage },      // shorter than nonce + tag
        { "v1:" + base64_encode(twenty_seven), kCipherErrorMessage },
        { "v1:QUJD*", "" },
        { "v1:QUJDRA", "" },                                            // truncated padding
    };
    for (auto const& c : cases) {
        auto result = round_trip(key, c.stored);
        ASSERT_FALSE(result) << c.stored;
        if (c.message.empty())
            EXPECT_NE(result.message().find("base64"), std::string::npos) << result.message();
        else
            EXPECT_EQ(result.message(), c.message) << c.stored;
    }
}

TEST_F(CipherTest, PlaintextThatIsNotUtf8IsRefused)
{
    auto key = key_of(7);
    // 0xFF never appears in UTF-8. Sealing accepts the text and only opening refuses it, so the
    // check is made on the way out.
    auto stored = seal_value(key, "ab\xFF");
    ASSERT_TRUE(stored);
    auto result = round_trip(key, *stored);
    ASSERT_FALSE(result);
    EXPECT_NE(result.message().find("UTF-8"), std::string::npos) << result.message();
}

TEST(EncryptionKeyTest, CreatedOnceThenReadBack)
{
    platform::MemoryCredentialStore credentials;
    auto first = obtain_key(credentials);
    ASSERT_TRUE(first) << first.message();
    auto secret = credentials.read("cache-encryption-key.com.zelvonet.desktop", "cache-encryption-key");
    ASSERT_TRUE(secret && *secret);
    // The stored secret is the base64 text of the key bytes, which the next line compares with the
    // key returned.
    EXPECT_EQ((*secret)->size(), 44u);
    EXPECT_EQ(*base64_decode(**secret), std::vector<std::uint8_t>(first->bytes().begin(), first->bytes().end()));

    auto second = obtain_key(credentials);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->bytes(), second->bytes());
    // The second call found the stored secret, so no second entry was written.
    EXPECT_EQ(credentials.size(), 1u);
}

TEST(EncryptionKeyTest, BadCredentialsAndRefusals)
{
    auto const target = key_target_name();
    struct Case {
        char const* name;
        std::optional<std::string> secret;
        std::optional<std::string> read_refusal;
        std::optional<std::string> write_refusal;
        std::string expected; // empty: the base64 decoder's text
    };
    // A stored secret that is not base64, or that decodes to the wrong length, is refused rather
    // than replaced. A refusal from the credential store comes back with its own text unchanged.
    // With no secret stored, the "write refused" case must first try to create one, and that write
    // is refused.
    Case const cases[] = {
        { "not base64", std::string("not base64!"), {}, {}, "" },
        { "16 bytes", base64_encode(std::vector<std::uint8_t>(16, 1)), {}, {}, "Chave de criptografia local inválida." },
        { "33 bytes", base64_encode(std::vector<std::uint8_t>(33, 1)), {}, {}, "Chave de criptografia local inválida." },
        { "read refused", std::nullopt, std::string("Cannot unlock keyring"), {}, "Cannot unlock keyring" },
        { "write refused", std::nullopt, {}, std::string("Cannot create an item in a locked collection"),
            "Cannot create an item in a locked collection" },
    };
    for (auto const& c : cases) {
        platform::MemoryCredentialStore credentials;
        if (c.secret) {
            ASSERT_TRUE(credentials.write(target, kKeyUserName, *c.secret));
        }
        credentials.refuse_reads(c.read_refusal);
        credentials.refuse_writes(c.write_refusal);
        auto key = obtain_key(credentials);
        ASSERT_FALSE(key) << c.name;
        if (c.expected.empty())
            EXPECT_NE(key.message().find("base64"), std::string::npos) << c.name << ": " << key.message();
        else
            EXPECT_EQ(key.message(), c.expected) << c.name;
    }
}

} // namespace
} // namespace zelvo::store
