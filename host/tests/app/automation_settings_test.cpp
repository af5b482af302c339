/*
 * Checks that automation_settings_script turns a JSON object of server addresses into a script
 * defining a page global that carries that JSON, and returns nothing for any other input.
 */
#include "app/automation_settings.h"

#include <gtest/gtest.h>

using namespace zelvo::app;

TEST(AutomationSettings, ServerAddressesBecomeAPageGlobal)
{
    auto script = automation_settings_script(R"({"apiBase":"http://127.0.0.1:40123/api","webBase":"https://x.test/site"})");
    ASSERT_TRUE(script);
    EXPECT_NE(script->find("__ZELVO_AUTOMATION_SETTINGS__"), std::string::npos);
    // The input text must appear unchanged in the script, so this search depends on its exact key
    // order and spelling.
    EXPECT_NE(script->find(R"({"apiBase":"http://127.0.0.1:40123/api","webBase":"https://x.test/site"})"), std::string::npos);
}

TEST(AutomationSettings, AnythingButServerAddressesIsRefused)
{
    // Each refused text fails for one reason: it is empty or not JSON, it is not an object, it has
    // no address, an address is not a string or uses a file scheme, it has other keys, or it has
    // trailing text after a quote-breaking value.
    for (char const* text : {
             "",
             "not json",
             "[]",
             "{}",
             R"({"apiBase": 5})",
             R"({"apiBase":"file:///etc/passwd"})",
             R"({"apiToken":"0123"})",
             R"({"apiBase":"http://127.0.0.1:1/api","defaultProfile":{"slug":"x"}})",
             R"({"apiBase":"http://127.0.0.1:1/api'});alert(1);//"} trailing)",
         })
        EXPECT_FALSE(automation_settings_script(text)) << text;
}
