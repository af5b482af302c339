/*
 * Checks development_server_url, which picks where a build loads its page from. A release build
 * gets an empty string whatever is set, and a development build prefers the environment value over
 * the build-time one.
 */
#include "app/dev_server_proxy.h"

#include <gtest/gtest.h>

using namespace zelvo::app;

TEST(DevelopmentServer, OnlyADevelopmentBuildTakesThePageFromElsewhere)
{
    struct Case {
        char const* what;
        BuildKind build;
        char const* configured;
        // A nullptr here means the variable is unset, which the cases keep apart from an empty
        // value.
        char const* environment;
        char const* expected;
    };
    Case const cases[] = {
        { "release, address in the environment", BuildKind::Release, "", "http://127.0.0.1:9/", "" },
        { "release, address configured at build time", BuildKind::Release, "http://localhost:1420/", nullptr, "" },
        { "development, nothing set", BuildKind::Development, "", nullptr, "" },
        { "development, configured", BuildKind::Development, "http://localhost:1420/", "", "http://localhost:1420/" },
        { "development, environment wins", BuildKind::Development, "http://localhost:1420/", "http://127.0.0.1:9/",
            "http://127.0.0.1:9/" },
    };
    // For example, a development build with localhost:1420 configured and an empty environment
    // value returns the configured address, so an empty value counts as unset.
    for (auto const& c : cases)
        EXPECT_EQ(development_server_url(c.build, c.configured, c.environment), c.expected) << c.what;
}
