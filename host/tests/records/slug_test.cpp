/*
 * Checks slug normalization and the company data folder built from it. The cases show that
 * whitespace is trimmed, letters are lower-cased, and underscores and hyphens are kept, while
 * dots, slashes and non-ASCII letters are dropped. A slug with nothing left is refused with a
 * fixed message. The folder name joins a prefix to the normalized slug under the roaming folder,
 * and the call fails with the missing-environment message when that folder is absent.
 */
#include "records/slug.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace zelvo::records {
namespace {

struct SlugCase {
    char const* input;
    char const* normalized;
};

TEST(SlugTest, NormalizesToFolderNamePart)
{
    SlugCase const cases[] = {
        { "  Acme_Parts-2 \t", "acme_parts-2" },
        { "Acme Peças", "acmepeas" },
        { "rodaforte", "rodaforte" },
        { "A.B/C\\D", "abcd" },
        { "..", "" },
        { "ÁÉÍ", "" },
        { "", "" },
        { "   ", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(normalize_slug(c.input), c.normalized) << c.input;
}

TEST(SlugTest, NothingLeftIsInvalid)
{
    // Each input loses every character, so an empty slug is refused rather than used.
    for (char const* input : { "ÁÉÍ", " ", "../", "" }) {
        auto result = require_normalized_slug(input);
        ASSERT_FALSE(result) << input;
        EXPECT_EQ(result.message(), "Slug da empresa inválido.");
    }
}

TEST(SlugTest, CompanyDataFolderUnderRoamingFolder)
{
    std::filesystem::path const roaming("/roaming/user");
    // The surrounding spaces and the ç both vanish, so " Acme Peças " ends in acmepeas.
    auto folder = company_data_dir(roaming, " Acme Peças ");
    ASSERT_TRUE(folder) << folder.message();
    EXPECT_EQ(*folder, std::filesystem::path("/roaming/user/com.zelvonet.acmepeas"));

    auto bad = company_data_dir(roaming, "çã");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.message(), "Slug da empresa inválido.");
}

TEST(SlugTest, CompanyDataFolderNeedsRoamingFolder)
{
    auto folder = company_data_dir(std::nullopt, "acme");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.message(), kMissingEnvironmentMessage);
}

} // namespace
} // namespace zelvo::records
