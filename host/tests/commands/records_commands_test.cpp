/*
 * Tests the records commands through a command table, calling each by name with JSON arguments and
 * checking both the reply and what lands on disk. Each test registers the commands with an
 * optional installation folder plus the system user folders. The tests cover three cases: an empty
 * folder makes every command fail, the sidecar profile round-trips, and claim_update_target writes
 * the install path under the local data folder.
 */
#include "commands/records_commands.h"

#include "support/test_folder.h"
#include "records/install_records.h"

#include <gtest/gtest.h>

namespace zelvo::commands {
namespace {

using zelvo::testing::read_file;
using zelvo::testing::ScopedEnv;
using zelvo::testing::TestFolder;
using zelvo::testing::write_file;

// Looks the command up by name so that a misspelled name turns into a failed Result instead of a
// null dereference, then runs its handler with the arguments wrapped under that name.
Result<Json> call(bridge::CommandTable const& table, std::string const& name, Json args = Json::object())
{
    auto const* command = table.find(name);
    if (!command)
        return make_error("no command " + name);
    return bridge::run_handler(command->handler, bridge::Args(name, std::move(args)));
}

TEST(RecordsCommandsTest, UnknownInstallationFolder)
{
    // An empty optional stands for an installation folder that could not be found.
    std::optional<std::filesystem::path> const unknown;
    bridge::CommandTable table;
    register_records_commands(table, unknown, platform::system_user_folders());
    // All three commands share the same failure text when there is no folder, so one loop checks
    // them together.
    for (auto const& [name, args] : { std::pair { "read_install_sidecar_profile", Json::object() },
             std::pair { "write_install_sidecar_profile", Json { { "slug", "acme" }, { "displayName", "Acme" } } },
             std::pair { "claim_update_target", Json::object() } }) {
        auto result = call(table, name, args);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.message(), "Pasta de instalação indisponível.") << name;
    }
}

TEST(RecordsCommandsTest, SidecarRoundTripThroughCommands)
{
    TestFolder install;
    std::optional<std::filesystem::path> const install_dir = install.path();
    bridge::CommandTable table;
    register_records_commands(table, install_dir, platform::system_user_folders());

    // Before anything is written, reading the profile gives JSON null rather than an error.
    EXPECT_EQ(*call(table, "read_install_sidecar_profile"), Json(nullptr));
    // The slug " acme " comes back as "acme" and the unknown "extra" member is dropped, so the
    // write trims and keeps only the two known members.
    auto written = call(table, "write_install_sidecar_profile", { { "slug", " acme " }, { "displayName", "Peças" }, { "extra", 1 } });
    ASSERT_TRUE(written) << written.message();
    EXPECT_EQ(*written, Json(nullptr));
    auto read = call(table, "read_install_sidecar_profile");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->dump(), R"({"slug":"acme","displayName":"Peças"})");

    // An ill-typed argument stops the command before it writes anything.
    auto bad = call(table, "write_install_sidecar_profile", { { "slug", "other" }, { "displayName", 5 } });
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.message().find("displayName"), std::string::npos) << bad.message();
    // The file on disk still holds exactly what the first, valid write produced.
    EXPECT_EQ(read_file(install / records::kSidecarFileName), std::string(R"({"slug":"acme","displayName":"Peças"})"));
}

TEST(RecordsCommandsTest, ClaimUpdateTargetNeedsLocalDataFolder)
{
    TestFolder install, local;
    std::optional<std::filesystem::path> const install_dir = install.path();
    bridge::CommandTable table;
    register_records_commands(table, install_dir, platform::system_user_folders());
    {
        // All three variables are cleared for this block only, so no local data folder can be
        // derived from any of them.
        ScopedEnv local_app_data("LOCALAPPDATA", std::nullopt);
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        ScopedEnv home("HOME", std::nullopt);
        auto result = call(table, "claim_update_target");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.message(), "LOCALAPPDATA indisponível.");
    }
    // Once LOCALAPPDATA points at a folder, the claim succeeds and records the install path as
    // plain text under ZelvoNet in that folder.
    ScopedEnv local_app_data("LOCALAPPDATA", local.path().string());
    ASSERT_TRUE(call(table, "claim_update_target"));
    EXPECT_EQ(read_file(local / "ZelvoNet" / "active-install-dir.txt"), install.path().string());
}

} // namespace
} // namespace zelvo::commands
