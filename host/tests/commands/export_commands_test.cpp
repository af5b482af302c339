#include "commands/export_commands.h"

#include "common/base64.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace zelvo::commands {
namespace {

using zelvo::testing::read_file;
using zelvo::testing::TestFolder;
using zelvo::testing::write_file;

// Stands in for the user at the save dialog: records what it was asked, answers `answer`.
struct FakeDialog {
    std::optional<std::filesystem::path> answer;
    std::vector<platform::SaveFileRequest> asked;
};

// The table lives only for this call, so the callback's reference to dialog never outlives it. A
// missing save_pdf registration is reported as an error instead of being dereferenced.
Result<Json> save_pdf(FakeDialog& dialog, Json args)
{
    bridge::CommandTable table;
    register_export_commands(table, [&dialog](platform::SaveFileRequest const& request) {
        dialog.asked.push_back(request);
        return dialog.answer;
    });
    auto const* command = table.find("save_pdf");
    if (!command)
        return make_error("no save_pdf");
    return bridge::run_handler(command->handler, bridge::Args("save_pdf", std::move(args)));
}

// Sorted names of the entries directly inside folder, so the whole content can be compared against
// one exact list.
std::vector<std::string> entries(std::filesystem::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SavePdfTest, DecodesAsksAndWrites)
{
    TestFolder folder;
    write_file(folder / "old.pdf", "an older, longer catalogue");
    write_file(folder / "a-file", "x");
    std::filesystem::create_directories(folder / "a-folder.pdf");

    struct Case {
        char const* name;
        char const* base64;
        std::optional<std::string> chosen; // relative to the folder; nullopt: cancelled
        bool asks;
        std::string outcome; // "true", "false" or the start of the error text
        std::optional<std::string> written; // what the chosen file holds afterwards
    };
    // asks is false only for the invalid base64 cases, which shows that decoding happens before
    // the dialog is shown.
    Case const cases[] = {
        { "new file", "JVBERi0xLjQK", "new.pdf", true, "true", "%PDF-1.4\n" },
        { "replaces an existing file", "JVBERg==", "old.pdf", true, "true", "%PDF" },
        { "empty document", "", "empty.pdf", true, "true", "" },
        { "cancelled", "JVBERg==", std::nullopt, true, "false", std::nullopt },
        { "padding missing", "JVBERg", "never.pdf", false, "Invalid base64", std::nullopt },
        { "symbol outside the alphabet", "JVB!Rg==", "never.pdf", false, "Invalid base64 symbol", std::nullopt },
        { "white space", "JVBE Rg==", "never.pdf", false, "Invalid base64", std::nullopt },
        { "folder below a file", "JVBERg==", "a-file/x.pdf", true, "Not a directory", std::nullopt },
        { "a folder in the way", "JVBERg==", "a-folder.pdf", true, "Is a directory", std::nullopt },
    };
    for (auto const& c : cases) {
        FakeDialog dialog;
        // Left unset, answer stays nullopt, which the callback returns as a cancelled dialog.
        if (c.chosen)
            dialog.answer = folder / *c.chosen;
        auto result = save_pdf(dialog, { { "fileName", "auto-pecas-2025-03-07.pdf" }, { "base64", c.base64 } });
        if (c.outcome == "true" || c.outcome == "false") {
            ASSERT_TRUE(result) << c.name << ": " << result.message();
            EXPECT_EQ(*result, Json(c.outcome == "true")) << c.name;
        } else {
            ASSERT_FALSE(result) << c.name;
            // rfind with position 0 can only match at the start, so this checks that the message
            // begins with outcome.
            EXPECT_EQ(result.message().rfind(c.outcome, 0), 0u) << c.name << ": " << result.message();
        }
        ASSERT_EQ(dialog.asked.size(), c.asks ? 1u : 0u) << c.name;
        if (c.asks) {
            EXPECT_EQ(dialog.asked[0].suggested_name, "auto-pecas-2025-03-07.pdf");
            EXPECT_EQ(dialog.asked[0].filter_name, "PDF");
            EXPECT_EQ(dialog.asked[0].filter_extension, "pdf");
        }
        if (c.written) {
            EXPECT_EQ(read_file(folder / *c.chosen), c.written) << c.name;
        }
    }
    // Failed writes leave neither a partial PDF nor a temporary file behind.
    EXPECT_EQ(entries(folder.path()),
        (std::vector<std::string> { "a-file", "a-folder.pdf", "empty.pdf", "new.pdf", "old.pdf" }));
}

// A write that stops part-way (here the file size limit; a full disk alike) must leave the
// file the user chose as it was, not a truncated PDF.
TEST(SavePdfTest, WriteFailingPartWayKeepsTheChosenFileWhole)
{
    TestFolder folder;
    write_file(folder / "catalogo.pdf", "the previous catalogue");
    std::string const big(64 * 1024, 'x');
    // The signal is ignored first so that exceeding the limit makes the write fail instead of
    // ending the process. A 4096-byte limit against a 65536-byte document forces the failure after
    // some bytes are written.
    auto* previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous_limit), 0);
    rlimit small = previous_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    FakeDialog dialog { .answer = folder / "catalogo.pdf" };
    auto result = save_pdf(dialog, { { "fileName", "catalogo.pdf" }, { "base64", base64_encode({ reinterpret_cast<std::uint8_t const*>(big.data()), big.size() }) } });

    // Restored before any ASSERT runs, since a failing ASSERT returns from the test and would
    // leave the low limit in force for later tests.
    setrlimit(RLIMIT_FSIZE, &previous_limit);
    std::signal(SIGXFSZ, previous_handler);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.message(), "File too large: " + (folder / "catalogo.pdf").string());
    EXPECT_EQ(read_file(folder / "catalogo.pdf"), "the previous catalogue");
    // Only the original file remains, so no temporary copy survives the failed save.
    EXPECT_EQ(entries(folder.path()), std::vector<std::string> { "catalogo.pdf" });
}

// A missing fileName, a missing base64, or a base64 that is not a string must fail without the
// dialog ever being asked.
TEST(SavePdfTest, MissingArgumentsFailBeforeTheDialog)
{
    for (auto const& args : { Json { { "base64", "JVBERg==" } }, Json { { "fileName", "a.pdf" } },
             Json { { "fileName", "a.pdf" }, { "base64", 5 } } }) {
        FakeDialog dialog;
        EXPECT_FALSE(save_pdf(dialog, args)) << args.dump();
        EXPECT_TRUE(dialog.asked.empty()) << args.dump();
    }
}

} // namespace
} // namespace zelvo::commands
