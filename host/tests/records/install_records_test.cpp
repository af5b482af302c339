/*
 * Tests the install-profile records, which tie an installation to a company's slug and display
 * name. The cases cover strict parsing and trimmed writing of the sidecar JSON file, and discovery
 * of a legacy profile from company data folders under a roaming folder. They also check the
 * start-up choice of profile, in the order sidecar, then build default, then a single legacy
 * folder, and its copy into two text files replaced by rename. The remaining cases create the
 * company data folder and record the last started install folder. Each case works in fresh
 * TestFolders, so nothing carries over between cases.
 */
#include "records/install_records.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace zelvo::records {
namespace {

using zelvo::testing::read_file;
using zelvo::testing::TestFolder;
using zelvo::testing::write_file;

// One parse case: name labels a failing expectation, and an empty expected means the text must be
// rejected.
struct SidecarCase {
    char const* name;
    std::string text;
    std::optional<InstallProfile> expected;
};

TEST(SidecarTest, AcceptedAndRejectedForms)
{
    // Accepted forms are an object with both members in any order, with unknown members ignored,
    // or an array of exactly two strings, slug first. Blanks around each value are trimmed,
    // including no-break, ideographic and em spaces. Rejected are a byte-order mark, a member
    // given twice even inside a nested object, text or a second value after the first, a value
    // that is blank after trimming, a wrong member type or array length, invalid UTF-8, and empty
    // or truncated input.
    SidecarCase const cases[] = {
        { "object", R"({"slug":"acme","displayName":"Acme"})", InstallProfile { "acme", "Acme" } },
        { "name first, blanks, unknown member", "{ \"displayName\": \"  Acme Ltda \", \"slug\": \" acme\", \"extra\": [1, {\"x\": 2}] }\n",
            InstallProfile { "acme", "Acme Ltda" } },
        { "array of two", R"([" beta ", "Beta SA"])", InstallProfile { "beta", "Beta SA" } },
        { "unicode blanks trimmed", "{\"slug\":\"\u00a0acme\u3000\",\"displayName\":\"Peças\u2003\"}", InstallProfile { "acme", "Peças" } },
        { "byte-order mark", "\xEF\xBB\xBF{\"slug\":\"acme\",\"displayName\":\"Acme\"}", std::nullopt },
        { "member twice", R"({"slug":"acme","displayName":"Acme","slug":"other"})", std::nullopt },
        { "nested member twice", R"({"slug":"acme","displayName":"Acme","x":{"a":1,"a":2}})", std::nullopt },
        { "text after value", R"({"slug":"acme","displayName":"Acme"} x)", std::nullopt },
        { "second value", R"({"slug":"acme","displayName":"Acme"}{})", std::nullopt },
        { "blank display name", R"({"slug":"acme","displayName":"   "})", std::nullopt },
        { "blank slug", R"({"slug":"","displayName":"Acme"})", std::nullopt },
        { "missing member", R"({"slug":"acme"})", std::nullopt },
        { "number member", R"({"slug":"acme","displayName":5})", std::nullopt },
        { "array of three", R"(["a","b","c"])", std::nullopt },
        { "array of one", R"(["a"])", std::nullopt },
        { "array with number", R"(["a",1])", std::nullopt },
        { "string", R"("acme")", std::nullopt },
        { "not UTF-8", "{\"slug\":\"ac\xFFme\",\"displayName\":\"Acme\"}", std::nullopt },
        { "empty", "", std::nullopt },
        { "truncated", R"({"slug":"acme","displayName":"Ac)", std::nullopt },
    };
    for (auto const& c : cases) {
        auto profile = parse_sidecar(c.text);
        EXPECT_EQ(profile, c.expected) << c.name;
    }
}

// read_sidecar applies the same strict parse, so a file with trailing text counts as absent rather
// than half read, and trimming applies here too.
TEST(SidecarTest, ReadFromFolderGivesNothingForAbsentOrBrokenFile)
{
    TestFolder folder;
    EXPECT_EQ(read_sidecar(folder.path()), std::nullopt);
    write_file(folder / kSidecarFileName, R"({"slug":"acme","displayName":"Acme"} trailing)");
    EXPECT_EQ(read_sidecar(folder.path()), std::nullopt);
    write_file(folder / kSidecarFileName, R"({"displayName":" Acme ","slug":"acme"})");
    EXPECT_EQ(read_sidecar(folder.path()), (InstallProfile { "acme", "Acme" }));
}

TEST(SidecarTest, WritesCompactTrimmedFormThatReadsBack)
{
    TestFolder folder;
    // Both values are trimmed, including the trailing newline, the quotes are escaped, and the
    // output is compact with the slug first.
    ASSERT_TRUE(write_sidecar(folder.path(), "  acme-1 ", " Peças \"Ó\"\n"));
    EXPECT_EQ(read_file(folder / kSidecarFileName), std::string(R"({"slug":"acme-1","displayName":"Peças \"Ó\""})"));
    EXPECT_EQ(read_sidecar(folder.path()), (InstallProfile { "acme-1", "Peças \"Ó\"" }));

    // Replaces the whole content of a longer file.
    ASSERT_TRUE(write_sidecar(folder.path(), "b", "B"));
    // The shorter text replaces all of the earlier, longer one, with no leftover bytes.
    EXPECT_EQ(read_file(folder / kSidecarFileName), std::string(R"({"slug":"b","displayName":"B"})"));
}

TEST(SidecarTest, IncompleteProfileLeavesFileUnchanged)
{
    TestFolder folder;
    write_file(folder / kSidecarFileName, "original");
    // A member that is blank after trimming, such as a tab-only slug, gives the incomplete-profile
    // message before the file is touched.
    for (auto [slug, name] : { std::pair { "acme", "  " }, std::pair { "\t", "Acme" }, std::pair { "", "" } }) {
        auto written = write_sidecar(folder.path(), slug, name);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.message(), "Perfil da empresa incompleto.");
    }
    // The original content survives every rejected call.
    EXPECT_EQ(read_file(folder / kSidecarFileName), std::string("original"));
}

TEST(SidecarTest, UnwritableFolderGivesFileSystemText)
{
    // Root ignores permission bits, so the write would succeed and the case would prove nothing.
    if (zelvo::testing::permissions_are_ignored())
        GTEST_SKIP() << "running as root: permission bits do not stop writes";
    TestFolder folder;
    ::chmod(folder.path().c_str(), 0500);
    auto written = write_sidecar(folder.path(), "acme", "Acme");
    ::chmod(folder.path().c_str(), 0700);
    ASSERT_FALSE(written);
    // The message carries the system's own error text rather than a fixed message.
    EXPECT_NE(written.message().find("Permission denied"), std::string::npos) << written.message();
}

TEST(SidecarTest, WritingIntoMissingFolderFailsWithFileSystemText)
{
    TestFolder folder;
    // write_sidecar does not create a missing folder.
    auto written = write_sidecar(folder / "missing", "acme", "Acme");
    ASSERT_FALSE(written);
    EXPECT_NE(written.message().find("No such file or directory"), std::string::npos) << written.message();
}

// --- legacy discovery ---------------------------------------------------------------------

void make_company_folder(TestFolder const& roaming, std::string const& name, bool with_database = true)
{
    // A folder counts as a company's data folder only when it holds a zelvo.db regular file, and
    // an empty one is enough.
    std::filesystem::create_directories(roaming / name);
    if (with_database)
        write_file(roaming / name / "zelvo.db", "");
}

TEST(LegacyDiscoveryTest, SingleCompanyFolderNamesTheProfile)
{
    TestFolder roaming;
    make_company_folder(roaming, "com.zelvonet.acme");
    make_company_folder(roaming, "com.zelvonet.desktop");            // the identifier's own folder
    make_company_folder(roaming, "com.zelvonet.");                   // prefix only
    make_company_folder(roaming, "com.zelvonet.empty", false);       // no database
    make_company_folder(roaming, "org.other.beta");                  // other prefix
    std::filesystem::create_directories(roaming / "com.zelvonet.dirdb" / "zelvo.db"); // not a regular file
    write_file(roaming / "com.zelvonet.file", "");                   // a file, not a folder

    // Only acme qualifies. The display name equals the slug, because the folder name supplies
    // nothing else.
    EXPECT_EQ(discover_legacy_profile(roaming.path()), (InstallProfile { "acme", "acme" }));
}

TEST(LegacyDiscoveryTest, NoneOrSeveralGiveNothing)
{
    TestFolder roaming;
    // No qualifying folder, two of them, a missing roaming folder or no roaming folder at all give
    // nothing. Discovery never chooses between several folders.
    EXPECT_EQ(discover_legacy_profile(roaming.path()), std::nullopt);
    make_company_folder(roaming, "com.zelvonet.acme");
    make_company_folder(roaming, "com.zelvonet.beta");
    EXPECT_EQ(discover_legacy_profile(roaming.path()), std::nullopt);
    EXPECT_EQ(discover_legacy_profile(roaming / "does-not-exist"), std::nullopt);
    EXPECT_EQ(discover_legacy_profile(std::nullopt), std::nullopt);
}

// --- start-up steps -----------------------------------------------------------------------

TEST(StartupProfileTest, SidecarWinsAndTextFilesAreWritten)
{
    TestFolder install, roaming;
    write_file(install / kSidecarFileName, R"({"slug":" Acme ","displayName":"Acme Ltda"})");
    make_company_folder(roaming, "com.zelvonet.beta");

    // The sidecar beats both the build default and the legacy folder. Its slug " Acme " is
    // trimmed, but its case is kept.
    auto profile = resolve_startup_profile(install.path(), InstallProfile { "dravex", "Dravex" }, roaming.path());
    EXPECT_EQ(profile, (InstallProfile { "Acme", "Acme Ltda" }));
    // The chosen profile is copied into two plain text files in the install folder.
    EXPECT_EQ(read_file(install / kSlugFileName), std::string("Acme"));
    EXPECT_EQ(read_file(install / kDisplayNameFileName), std::string("Acme Ltda"));
}

TEST(StartupProfileTest, TextFilesAreReplacedNeverRewrittenInPlace)
{
    // A reader that opened a text file before the write (another program, a second start)
    // keeps reading the whole old text: the new one arrives by rename, never by truncating
    // the file it holds, where it could read an empty or half-written name.
    TestFolder install;
    write_profile_text_files(install.path(), InstallProfile { "old", "Old Name Ltda" });
    std::ifstream slug_reader(install / kSlugFileName), name_reader(install / kDisplayNameFileName);
    ASSERT_TRUE(slug_reader && name_reader);

    write_profile_text_files(install.path(), InstallProfile { "acme", "Acme Ltda" });
    // Readers opened before the rewrite still see the complete old text, while fresh reads see the
    // new one.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(slug_reader), {}), "old");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(name_reader), {}), "Old Name Ltda");
    EXPECT_EQ(read_file(install / kSlugFileName), std::string("acme"));
    EXPECT_EQ(read_file(install / kDisplayNameFileName), std::string("Acme Ltda"));
}

TEST(StartupProfileTest, LegacyFolderWhenNoSidecar)
{
    TestFolder install, roaming;
    // A sidecar with a byte-order mark is rejected, so it counts as absent. With no build default
    // given, the single legacy folder wins, and its profile is also written to the text files.
    write_file(install / kSidecarFileName, "\xEF\xBB\xBF{\"slug\":\"x\",\"displayName\":\"X\"}");
    make_company_folder(roaming, "com.zelvonet.acme");

    EXPECT_EQ(resolve_startup_profile(install.path(), std::nullopt, roaming.path()), (InstallProfile { "acme", "acme" }));
    EXPECT_EQ(read_file(install / kSlugFileName), std::string("acme"));
    EXPECT_EQ(read_file(install / kDisplayNameFileName), std::string("acme"));
}

TEST(StartupProfileTest, NoProfileWritesNoTextFiles)
{
    TestFolder install, roaming;
    make_company_folder(roaming, "com.zelvonet.acme");
    make_company_folder(roaming, "com.zelvonet.beta");

    // Two legacy folders are ambiguous, so no profile is chosen. No text files are then created at
    // all, not even empty ones.
    EXPECT_EQ(resolve_startup_profile(install.path(), std::nullopt, roaming.path()), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(install / kSlugFileName));
    EXPECT_FALSE(std::filesystem::exists(install / kDisplayNameFileName));
}

TEST(StartupProfileTest, UnknownInstallFolderStillDiscovers)
{
    TestFolder roaming;
    make_company_folder(roaming, "com.zelvonet.acme");
    // Without an install folder, discovery still runs and the profile is returned; there is
    // nowhere to write the text files.
    EXPECT_EQ(resolve_startup_profile(std::nullopt, std::nullopt, roaming.path()), (InstallProfile { "acme", "acme" }));
}

TEST(StartupProfileTest, BuildDefaultComesBeforeLegacyFolders)
{
    // The page takes the build's default right after the sidecar and writes it there; the
    // host must open that company's store already on this first start.
    TestFolder install, roaming;
    make_company_folder(roaming, "com.zelvonet.acme");

    // The build default wins over a qualifying legacy folder and is written to the text files.
    EXPECT_EQ(resolve_startup_profile(install.path(), InstallProfile { "dravex", "Dravex" }, roaming.path()),
        (InstallProfile { "dravex", "Dravex" }));
    EXPECT_EQ(read_file(install / kSlugFileName), std::string("dravex"));
    EXPECT_EQ(read_file(install / kDisplayNameFileName), std::string("Dravex"));
}

TEST(StartupProfileTest, BuildDefaultIsTrimmedAndEmptyCountsAsNone)
{
    // Both values are trimmed, and a value that is blank after trimming makes the whole profile
    // count as none.
    EXPECT_EQ(trimmed_profile("  dravex ", " Dravex  "), (InstallProfile { "dravex", "Dravex" }));
    EXPECT_EQ(trimmed_profile("dravex", "  "), std::nullopt);
    EXPECT_EQ(trimmed_profile("", ""), std::nullopt);
}

TEST(DataFolderTest, CompanyOrIdentifierFolderIsCreated)
{
    TestFolder roaming;
    // The slug "Acme Peças" becomes the folder suffix "acmepeas": lowercased, with the space and
    // the non-ASCII ç dropped. The missing deep/er parents are created too.
    auto company = prepare_data_dir(InstallProfile { "Acme Peças", "Acme" }, roaming / "deep" / "er");
    ASSERT_TRUE(company) << company.message();
    EXPECT_EQ(*company, roaming / "deep" / "er" / "com.zelvonet.acmepeas");
    EXPECT_TRUE(std::filesystem::is_directory(*company));

    // Without a profile, the application's own identifier folder is used and created.
    auto fallback = prepare_data_dir(std::nullopt, roaming.path());
    ASSERT_TRUE(fallback) << fallback.message();
    EXPECT_EQ(*fallback, roaming / "com.zelvonet.desktop");
    EXPECT_TRUE(std::filesystem::is_directory(*fallback));
}

TEST(DataFolderTest, Failures)
{
    TestFolder roaming;
    // A slug made only of non-ASCII letters leaves nothing usable for the folder name, so it is
    // rejected with a fixed message.
    auto bad_slug = prepare_data_dir(InstallProfile { "ÇÃ", "x" }, roaming.path());
    ASSERT_FALSE(bad_slug);
    EXPECT_EQ(bad_slug.message(), "Slug da empresa inválido.");

    // Without a roaming folder there is nowhere to create the folder, with or without a profile.
    EXPECT_FALSE(prepare_data_dir(InstallProfile { "acme", "Acme" }, std::nullopt));
    EXPECT_FALSE(prepare_data_dir(std::nullopt, std::nullopt));

    // A file where the folder should be.
    write_file(roaming / "com.zelvonet.acme", "");
    // A regular file at the folder's path makes creation fail, and the message names that path.
    auto blocked = prepare_data_dir(InstallProfile { "acme", "Acme" }, roaming.path());
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.message().find("com.zelvonet.acme"), std::string::npos) << blocked.message();
}

// --- active installation record -----------------------------------------------------------

TEST(ActiveInstallTest, RecordsLastStartedFolderCreatingZelvoNet)
{
    TestFolder local, first, second;
    // The record file is created under ZelvoNet in the local folder on first use. A later call
    // overwrites it, so it holds only the last path.
    ASSERT_TRUE(record_active_install_dir(first.path(), local.path()));
    auto record = local / "ZelvoNet" / "active-install-dir.txt";
    EXPECT_EQ(read_file(record), first.path().string());
    ASSERT_TRUE(record_active_install_dir(second.path(), local.path()));
    EXPECT_EQ(read_file(record), second.path().string());
}

TEST(ActiveInstallTest, FailuresNameWhatIsMissing)
{
    TestFolder local;
    // Each missing input gives its own fixed message.
    auto no_install = record_active_install_dir(std::nullopt, local.path());
    ASSERT_FALSE(no_install);
    EXPECT_EQ(no_install.message(), "Pasta de instalação indisponível.");

    auto no_local = record_active_install_dir(local.path(), std::nullopt);
    ASSERT_FALSE(no_local);
    EXPECT_EQ(no_local.message(), "LOCALAPPDATA indisponível.");

    write_file(local / "ZelvoNet", "a file where the folder goes");
    // A regular file named ZelvoNet blocks the folder, and the message names it.
    auto blocked = record_active_install_dir(local.path(), local.path());
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.message().find("ZelvoNet"), std::string::npos) << blocked.message();
}

TEST(ActiveInstallTest, PathThatIsNotUtf8IsWrittenWithReplacement)
{
    TestFolder local;
    // The byte 0xFF is not valid UTF-8. The recorded text replaces it with U+FFFD, whose UTF-8
    // bytes are EF BF BD, and keeps the rest of the path unchanged.
    std::filesystem::path odd = local / "inst\xFF" "all";
    ASSERT_TRUE(record_active_install_dir(odd, local.path()));
    auto content = read_file(local / "ZelvoNet" / "active-install-dir.txt");
    ASSERT_TRUE(content);
    EXPECT_EQ(*content, (local / "inst\xEF\xBF\xBD" "all").string());
}

} // namespace
} // namespace zelvo::records
