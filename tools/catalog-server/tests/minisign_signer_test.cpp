/*
 * Checks the signer built from the default signing key against the independent verifier and the
 * default settings. The signer's public key file must equal the updaterPublicKey in the settings.
 * Signatures made with both algorithms must verify, and must fail when one data bit or the trusted
 * comment changes. Malformed key files must be rejected with a std::runtime_error whose message
 * names the problem.
 */
#include "minisign_signer.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <unistd.h>

using namespace zelvo::catalog_server;
using namespace catalog_server_tests;

namespace {

// Parses the default settings JSON and base64-decodes updaterPublicKey, which holds the whole
// public key file text; a failed decode yields an empty string, so the comparisons fail instead of
// throwing.
std::string settings_public_key()
{
    std::ifstream in(CATALOG_SERVER_DEFAULT_SETTINGS);
    auto settings = nlohmann::json::parse(in);
    auto decoded = base64_decode(settings["updaterPublicKey"].get<std::string>());
    return decoded ? std::string(decoded->begin(), decoded->end()) : std::string();
}

}

TEST(MinisignSigner, DemoKeyMatchesTheUpdaterPublicKeySetting)
{
    auto signer = MinisignSigner::from_key_file(CATALOG_SERVER_DEFAULT_SIGNING_KEY);
    EXPECT_EQ(signer.public_key_file(), settings_public_key());
    EXPECT_EQ(signer.key_id_text(), "CD233386ACD9BF08");
}

TEST(MinisignSigner, SignaturesVerifyAndRejectChangedData)
{
    auto signer = MinisignSigner::from_key_file(CATALOG_SERVER_DEFAULT_SIGNING_KEY);
    auto key = read_public_key(settings_public_key());
    ASSERT_TRUE(key);
    // Byte i is i*31 truncated to eight bits (byte 3 is 93, byte 9 is 23), so the data is not
    // constant and a single flipped bit changes it.
    std::vector<std::uint8_t> data(5000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 31);

    for (auto algorithm : { SignatureAlgorithm::Prehashed, SignatureAlgorithm::Legacy }) {
        // Labels failures with the tag each algorithm puts in the signature blob: "ED" for
        // prehashed and "Ed" for legacy.
        SCOPED_TRACE(algorithm == SignatureAlgorithm::Prehashed ? "ED" : "Ed");
        auto signature = signer.sign(data, "timestamp:1796126400\tfile:pkg.exe\thashed", algorithm);
        EXPECT_TRUE(minisign_verifies(*key, signature, data));

        auto changed = data;
        changed[2500] ^= 0x40;
        EXPECT_FALSE(minisign_verifies(*key, signature, changed));

        // The trusted comment is covered by the global signature.
        auto forged = signature;
        // The data is unchanged here, so the data signature still passes and only the global
        // signature check can reject the edited comment.
        forged.replace(forged.find("pkg.exe"), 7, "evil.exe");
        EXPECT_FALSE(minisign_verifies(*key, forged, data));
    }
}

TEST(MinisignSigner, KeyFileErrorsNameTheProblem)
{
    // Putting the process id in the directory name keeps concurrent runs from sharing key.json;
    // EXPECT failures don't abort, so the remove_all at the end still runs.
    auto dir = std::filesystem::temp_directory_path() / ("catalog-server-key-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        char const* content;
        char const* expected;
    } const cases[] = {
        { "not json", "expected an object" },
        { R"({"keyIdHex":"08bf","ed25519SeedHex":"876ceae7431377991258e48fc2cf75f317766a92f697a5df15bdc7794f04fdff"})", "keyIdHex" },
        { R"({"keyIdHex":"08bfd9ac863323cd","ed25519SeedHex":"876ceae7431377991258e48fc2cf75f317766a92f697a5df15bdc7794f04fdff","publicKeyHex":"00000000000000000000000000000000000000000000000000000000000000ff"})",
            "does not belong" },
    };
    // Each case overwrites the same key.json: text that is not JSON, a keyIdHex of 4 hex
    // characters instead of 16, and a publicKeyHex that does not match the seed.
    for (auto const& c : cases) {
        auto path = dir / "key.json";
        // The temporary ofstream is flushed and closed at the end of this statement, so the whole
        // file exists before it is loaded.
        std::ofstream(path) << c.content;
        try {
            MinisignSigner::from_key_file(path);
            ADD_FAILURE() << "accepted " << c.content;
        } catch (std::runtime_error const& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
    }
    std::filesystem::remove_all(dir);
}
