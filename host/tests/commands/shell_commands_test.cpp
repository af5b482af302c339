/*
 * Checks opener_allows against fixed addresses: only lowercase https, http, mailto and tel with a
 * non-empty remainder pass, so empty hosts, an empty mailto and an uppercase scheme are all
 * refused.
 */
#include "commands/shell_commands.h"

#include <gtest/gtest.h>

using namespace zelvo::commands;

TEST(Opener, AllowsOnlyMailTelAndWebAddresses)
{
    struct Case {
        char const* url;
        bool allowed;
    };
    Case const cases[] = {
        { "https://example.com/x", true },
        { "http://example.com", true },
        { "mailto:vendas@example.com", true },
        { "tel:5511999999999", true },
        { "https://", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://example.com", false },
        { "https:///x", false },
        { "mailto:", false },
        { "HTTPS://example.com", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(opener_allows(c.url), c.allowed) << c.url;
}
