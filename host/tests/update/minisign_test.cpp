/*
 * Signs a package file with the reference tool in both its forms and then checks the signature
 * with this module's parser and verifier. The package, the trusted comment or the verifying key is
 * tampered with along the way. A tampered case must fail with a message that contains the expected
 * fragment.
 */
#include "update/minisign.h"

#include "support/test_folder.h"
#include "update/minisign_tool.h"

#include <gtest/gtest.h>

namespace zelvo::update {
namespace {

using testing::MinisignForm;
using testing::MinisignKey;

// The span points into the string's own storage, so the string must outlive it.
std::span<std::uint8_t const> bytes_of(std::string const& text)
{
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

// Replaces the trusted comment line's text, keeping the global signature as it was.
std::string with_trusted_comment(std::string signature_file, std::string const& comment)
{
    // The search starts after the first line because "untrusted comment: " contains "trusted
    // comment: " and would otherwise match first. 17 is the length of that marker.
    auto start = signature_file.find("trusted comment: ", signature_file.find('\n')) + 17;
    auto end = signature_file.find('\n', start);
    // The global signature line after it is left alone, so it no longer matches the new comment.
    return signature_file.replace(start, end - start, comment);
}

struct Tampering {
    char const* name;
    MinisignForm form;
    enum { None, PackageBit, TrustedComment, OtherKey } change;
    char const* error_part; // empty: must verify
};

class MinisignVerifyTest : public ::testing::TestWithParam<Tampering> { };

TEST_P(MinisignVerifyTest, AgreesWithTheReferenceTool)
{
    auto const& c = GetParam();
    testing::TestFolder folder;
    MinisignKey signer(folder.path(), "signer");
    MinisignKey other(folder.path(), "other");
    // Long enough that the byte flipped at size / 2 lands in the filler rather than in the leading
    // text.
    std::string package = "!<arch>\ndebian-binary   " + std::string(70000, 'x') + "tail";
    ASSERT_TRUE(write_whole_file(folder / "pkg.deb", package));
    // The signature covers the untouched package, and the bit is flipped only afterwards.
    auto signature_file = signer.sign(folder / "pkg.deb", "timestamp:1796126400\tfile:pkg.deb", c.form);

    // Verifying with the other key's public setting must fail on the key id check.
    auto key_setting = c.change == Tampering::OtherKey ? other.public_key_setting() : signer.public_key_setting();
    if (c.change == Tampering::PackageBit)
        package[package.size() / 2] ^= 0x04;
    if (c.change == Tampering::TrustedComment)
        signature_file = with_trusted_comment(signature_file, "timestamp:1796126400\tfile:other.deb");

    auto key = parse_public_key_base64(key_setting);
    ASSERT_TRUE(key) << key.message();
    // The signature file goes through base64 first, to match the form parse_signature_base64
    // expects.
    auto signature = parse_signature_base64(testing::base64_of_text(signature_file));
    ASSERT_TRUE(signature) << signature.message();
    // The form must be detected from the file itself, since it is not passed to the parser.
    EXPECT_EQ(signature->form, c.form == MinisignForm::Legacy ? SignatureForm::Legacy : SignatureForm::Prehashed);

    auto verified = verify(*key, *signature, bytes_of(package));
    if (std::string(c.error_part).empty()) {
        EXPECT_TRUE(verified) << verified.message();
    } else {
        ASSERT_FALSE(verified);
        EXPECT_NE(verified.message().find(c.error_part), std::string::npos) << verified.message();
    }
}

// The name field names each instantiated case.
INSTANTIATE_TEST_SUITE_P(Signatures, MinisignVerifyTest,
    ::testing::Values(
        Tampering { "PrehashedValid", MinisignForm::Prehashed, Tampering::None, "" },
        Tampering { "LegacyValid", MinisignForm::Legacy, Tampering::None, "" },
        Tampering { "PrehashedFlippedBit", MinisignForm::Prehashed, Tampering::PackageBit, "não confere" },
        Tampering { "LegacyFlippedBit", MinisignForm::Legacy, Tampering::PackageBit, "não confere" },
        Tampering { "PrehashedTrustedComment", MinisignForm::Prehashed, Tampering::TrustedComment, "comentário confiável" },
        Tampering { "LegacyTrustedComment", MinisignForm::Legacy, Tampering::TrustedComment, "comentário confiável" },
        Tampering { "OtherKeyId", MinisignForm::Prehashed, Tampering::OtherKey, "outra chave" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(MinisignParseTest, RefusesWhatIsNotAKeyOrSignatureFile)
{
    struct Case {
        char const* what;
        std::string base64_text;
    };
    // A key line whose algorithm is not "Ed", and a signature line of the wrong length.
    std::string wrong_algorithm_key = "untrusted comment: k\n" + base64_encode(std::vector<std::uint8_t>(42, 'X')) + "\n";
    std::string short_signature = "untrusted comment: s\n" + base64_encode(std::vector<std::uint8_t>(40, 'E'))
        + "\ntrusted comment: t\n" + base64_encode(std::vector<std::uint8_t>(64, 1)) + "\n";
    // Each of these inputs must be refused by both parsers.
    for (auto const& c : std::vector<Case> {
             { "not base64", "%%%" },
             { "empty", "" },
             { "three lines", testing::base64_of_text("untrusted comment: a\nb\nc\n") },
         }) {
        EXPECT_FALSE(parse_public_key_base64(c.base64_text)) << c.what;
        EXPECT_FALSE(parse_signature_base64(c.base64_text)) << c.what;
    }
    // The 42 'X' bytes are base64 of the right sort, but the first two bytes are not "Ed".
    EXPECT_FALSE(parse_public_key_base64(testing::base64_of_text(wrong_algorithm_key)));
    // A 40-byte signature line is refused even though the rest of the file has the expected
    // layout.
    EXPECT_FALSE(parse_signature_base64(testing::base64_of_text(short_signature)));
}

} // namespace
} // namespace zelvo::update
