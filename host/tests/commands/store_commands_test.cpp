/*
 * Tests the store commands against a real store opened in a temporary folder, with credentials
 * kept in memory. The fixture opens the store in SetUp and registers the commands on its table.
 * Each test then calls commands by name through that table. The tests check the JSON shape of each
 * reply, compression of large values on their way to the page, and that bad arguments are turned
 * away before the store changes.
 */
#include "commands/store_commands.h"

#include "platform/memory_credential_store.h"
#include "store/app_cache_store.h"
#include "store/compression.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace zelvo::commands {
namespace {

// Looks the command up by name so that a missing command gives a failed Result instead of a null
// dereference, then runs its handler.
Result<Json> call(bridge::CommandTable const& table, std::string const& name, Json args = Json::object())
{
    auto const* command = table.find(name);
    if (!command)
        return make_error("no command " + name);
    return bridge::run_handler(command->handler, bridge::Args(name, std::move(args)));
}

class StoreCommandsTest : public ::testing::Test {
protected:
    // The store must open before any command is registered, because the commands are bound to this
    // store instance. ASSERT_TRUE stops SetUp when the open fails.
    void SetUp() override
    {
        auto store = store::open_store(m_folder.path(), std::make_shared<platform::MemoryCredentialStore>());
        ASSERT_TRUE(store) << store.message();
        m_store = *store;
        register_store_commands(m_table, m_store);
    }

    zelvo::testing::TestFolder m_folder;
    std::shared_ptr<store::AppCacheStore> m_store;
    bridge::CommandTable m_table;
};

TEST_F(StoreCommandsTest, ResultsHaveTheirShapes)
{
    EXPECT_EQ(*call(m_table, "get_app_cache", { { "key", "k" } }), Json(nullptr));
    // An unknown member such as "unknown" is ignored rather than refused.
    EXPECT_EQ(*call(m_table, "save_app_cache", { { "key", "k" }, { "payload", "Peças" }, { "unknown", true } }), Json(nullptr));
    EXPECT_EQ(*call(m_table, "get_app_cache", { { "key", "k" } }), Json("Peças"));
    EXPECT_EQ(*call(m_table, "has_catalog_list"), Json(false));
    EXPECT_EQ(*call(m_table, "save_catalog_list", { { "payload", "[]" } }), Json(nullptr));
    EXPECT_EQ(*call(m_table, "has_catalog_list"), Json(true));
    EXPECT_EQ(*call(m_table, "get_catalog_list"), Json("[]"));
    EXPECT_EQ(*call(m_table, "delete_app_cache", { { "key", "k" } }), Json(nullptr));
    EXPECT_EQ(*call(m_table, "get_app_cache", { { "key", "k" } }), Json(nullptr));
    // With no company entry in the cache, recovery yields null.
    EXPECT_EQ(*call(m_table, "recover_install_profile_from_cache"), Json(nullptr));
    ASSERT_TRUE(call(m_table, "save_app_cache", { { "key", "company_acme" }, { "payload", R"({"company":{"nome":"Acme"}})" } }));
    // Key "company_acme" with company.nome "Acme" gives slug "acme", taken from the key's suffix,
    // and displayName "Acme", taken from the payload.
    EXPECT_EQ(call(m_table, "recover_install_profile_from_cache")->dump(), R"({"slug":"acme","displayName":"Acme"})");
}

TEST_F(StoreCommandsTest, LargeValuesCrossToThePageCompressed)
{
    std::string text;
    // Repeats a short record until the text reaches the compression threshold, so the saved value
    // is large enough to be compressed.
    while (text.size() < store::kCompressFrom)
        text += R"({"titulo":"Pastilha dianteira…"},)";
    ASSERT_TRUE(call(m_table, "save_app_cache", { { "key", "products_acme" }, { "payload", text } }));

    auto value = call(m_table, "get_app_cache", { { "key", "products_acme" } });
    ASSERT_TRUE(value) << value.message();
    // make_reply decides how the value travels to the page; a large string is sent as a gzip body.
    auto reply = bridge::make_reply(std::move(*value));
    EXPECT_EQ(reply.kind, bridge::Reply::Kind::GzipText);
    // The text is highly repetitive, so compression is expected to shrink it well below a quarter
    // of its size.
    EXPECT_LT(reply.body.size(), text.size() / 4);
    EXPECT_EQ(*store::gzip_decompress(reply.body), text);

    // The host's own readers get the text itself.
    ASSERT_TRUE(call(m_table, "save_catalog_list", { { "payload", text } }));
    // get_catalog_list returns the plain string even for a large value, because compression only
    // happens when a reply is built.
    EXPECT_EQ(*call(m_table, "get_catalog_list"), Json(text));
}

TEST_F(StoreCommandsTest, BadArgumentsNeverReachTheStore)
{
    // A known value is saved first so that the last check can prove that none of the bad calls
    // changed it.
    ASSERT_TRUE(call(m_table, "save_app_cache", { { "key", "k" }, { "payload", "kept" } }));
    struct Case {
        char const* command;
        Json args;
        char const* member;
    };
    Case const cases[] = {
        { "get_app_cache", Json::object(), "key" },
        { "save_app_cache", { { "key", "k" } }, "payload" },
        { "save_app_cache", { { "key", "k" }, { "payload", 5 } }, "payload" },
        { "save_app_cache", { { "key", nullptr }, { "payload", "x" } }, "key" },
        { "delete_app_cache", { { "key", 1 } }, "key" },
        { "save_catalog_list", Json::object(), "payload" },
    };
    for (auto const& c : cases) {
        auto result = call(m_table, c.command, c.args);
        ASSERT_FALSE(result) << c.command << " " << c.args.dump();
        // Each error message must name the member that was missing or had the wrong type.
        EXPECT_NE(result.message().find(c.member), std::string::npos) << result.message();
    }
    EXPECT_EQ(*call(m_table, "get_app_cache", { { "key", "k" } }), Json("kept"));
}

} // namespace
} // namespace zelvo::commands
