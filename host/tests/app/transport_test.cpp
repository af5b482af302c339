/*
 * Tests the page-to-host bridge on the app scheme and its helpers. BridgeTransport checks the
 * launch token and Origin before it reads a body or dispatches a command, and passes other paths
 * to a fallback handler. Harness gives each test one counting echo command and a dispatcher that
 * runs main-thread work inline, so every request is answered before send returns. The remaining
 * tests cover the bootstrap script, launch tokens, Brotli-packed embedded assets with history
 * routes, and the opener's address filter.
 */
#include "app/bridge_transport.h"
#include "app/embedded_assets.h"
#include "app/shell_commands.h"
#include "bridge/worker_pool.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>

using namespace zelvo;
using namespace zelvo::app;

namespace {

struct Harness {
    bridge::CommandTable table;
    bridge::BackgroundLanes pool { 1, 1 };
    // These are optional so they can be built in the constructor after the command is added.
    // Declared after table and pool, they are destroyed before them.
    std::optional<bridge::Dispatcher> dispatcher;
    std::optional<BridgeTransport> transport;
    int runs = 0;

    Harness()
    {
        table.add("echo", bridge::RunsOn::MainThread, [this](bridge::Args const& args) -> Result<Json> {
            // Counting runs lets a test prove that a refused request never reached the command;
            // the reply is the request's own arguments.
            ++runs;
            return args.raw();
        });
        // The posting function calls the task at once on the caller's thread, so a main-thread
        // command completes inside handle.
        dispatcher.emplace(table, pool, [](std::function<void()> task) { task(); });
        // The fallback knows only /index.html; any other path returns nullopt, which the transport
        // answers with 404.
        transport.emplace(*dispatcher, "secret-token", [](platform::SchemeRequest const& request) -> std::optional<platform::SchemeResponse> {
            if (request.path == "/index.html")
                return platform::SchemeResponse { 200, "text/html", "<html>", {} };
            return std::nullopt;
        });
    }

    // Builds a request from plain values, passes it to handle, and returns the captured answer. If
    // no answer came synchronously, the EXPECT fails and a status-0 response is returned.
    platform::SchemeResponse send(std::string method, std::string path, std::map<std::string, std::string> headers,
        std::string body, bool* body_read = nullptr)
    {
        platform::SchemeRequest request;
        request.method = std::move(method);
        request.path = std::move(path);
        // The header map is captured by value, so the lookup stays valid for as long as the
        // transport holds the request.
        request.header = [headers](std::string_view name) -> std::optional<std::string> {
            auto it = headers.find(std::string(name));
            if (it == headers.end())
                return std::nullopt;
            return it->second;
        };
        // body_read records whether the transport ever asked for the body.
        request.read_body = [body, body_read] {
            if (body_read)
                *body_read = true;
            return body;
        };
        std::optional<platform::SchemeResponse> answer;
        transport->handle(request, [&](platform::SchemeResponse r) { answer = std::move(r); });
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(platform::SchemeResponse { 0, "", "", {} });
    }
};

} // namespace

TEST(BridgeTransport, RefusesCallersWithoutTheTokenBeforeReadingTheBody)
{
    struct Case {
        char const* what;
        std::map<std::string, std::string> headers;
    };
    // Even with the right token, a foreign Origin or the literal "null" Origin is refused.
    Case const cases[] = {
        { "no token (an iframe or a no-cors request)", {} },
        { "wrong token", { { "X-Zelvo-Ipc", "secret-tokeX" } } },
        { "token prefix", { { "X-Zelvo-Ipc", "secret" } } },
        { "foreign origin with the right token", { { "X-Zelvo-Ipc", "secret-token" }, { "Origin", "https://www.youtube.com" } } },
        { "null origin", { { "X-Zelvo-Ipc", "secret-token" }, { "Origin", "null" } } },
    };
    for (auto const& c : cases) {
        // A fresh Harness per case keeps runs counting only this case.
        Harness h;
        bool body_read = false;
        auto response = h.send("POST", "/__ipc/echo", c.headers, R"({"a":1})", &body_read);
        EXPECT_EQ(response.status, 403) << c.what;
        EXPECT_FALSE(body_read) << c.what;
        EXPECT_EQ(h.runs, 0) << c.what;
    }
}

TEST(BridgeTransport, AnswersTheOwnPage)
{
    Harness h;
    // The echo returns {"a":[1,2]} as JSON, so a[1] reads back as 2.
    auto ok = h.send("POST", "/__ipc/echo", { { "X-Zelvo-Ipc", "secret-token" }, { "Origin", "app://localhost" } },
        R"({"a":[1,2]})");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.content_type, "application/json");
    EXPECT_EQ(Json::parse(ok.body)["a"][1], 2);

    // A right token with no Origin header is accepted; an unknown command answers 500 with its
    // name in the body.
    auto unknown = h.send("POST", "/__ipc/nope", { { "X-Zelvo-Ipc", "secret-token" } }, "{}");
    EXPECT_EQ(unknown.status, 500);
    EXPECT_NE(unknown.body.find("nope"), std::string::npos);

    // GET on the command path answers 405, while other paths reach the fallback without any token.
    EXPECT_EQ(h.send("GET", "/__ipc/echo", { { "X-Zelvo-Ipc", "secret-token" } }, "").status, 405);
    EXPECT_EQ(h.send("GET", "/index.html", {}, "").status, 200);
    EXPECT_EQ(h.send("GET", "/missing.js", {}, "").status, 404);
}

TEST(BridgeTransport, BootstrapScriptCarriesTokenAndEndpoint)
{
    auto script = bridge_bootstrap_script("abc123");
    EXPECT_NE(script.find("\"token\":\"abc123\""), std::string::npos);
    EXPECT_NE(script.find("app://localhost/__ipc/"), std::string::npos);
    // A launch token has 64 characters, and two calls give different tokens.
    EXPECT_EQ(make_launch_token().size(), 64u);
    EXPECT_NE(make_launch_token(), make_launch_token());
}

TEST(EmbeddedAssets, ServesFilesAndHistoryRoutes)
{
    std::string blob;
    std::vector<EmbeddedAsset> table;
    std::vector<std::string> paths;
    auto add = [&](char const* path, char const* mime, std::string const& raw) {
        // Each file is Brotli-compressed at quality 5 with window 22 and appended to one blob. Its
        // entry records the offset, the compressed size and the raw size, which serve_embedded
        // uses to slice out and decompress it.
        std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
        std::size_t size = out.size();
        ASSERT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, raw.size(),
            reinterpret_cast<uint8_t const*>(raw.data()), &size, reinterpret_cast<uint8_t*>(out.data())));
        table.push_back({ path, mime, blob.size(), size, raw.size() });
        blob += out.substr(0, size);
    };
    add("/index.html", "text/html", "<!doctype html><div id=root></div>");
    add("/assets/index-1.js", "text/javascript", std::string(100000, 'x'));
    auto const* bytes = reinterpret_cast<unsigned char const*>(blob.data());

    struct Case {
        char const* path;
        char const* expected_mime; // nullptr: not found
    };
    // "/" and an extensionless route such as /produto/42 are served index.html, while missing
    // files with an extension are not found.
    Case const cases[] = {
        { "/", "text/html" },
        { "/index.html", "text/html" },
        { "/produto/42", "text/html" },
        { "/assets/index-1.js", "text/javascript" },
        { "/assets/missing.js", nullptr },
        { "/favicon.ico", nullptr },
    };
    for (auto const& c : cases) {
        auto served = serve_embedded(table, bytes, c.path);
        if (!c.expected_mime) {
            EXPECT_FALSE(served) << c.path;
            continue;
        }
        ASSERT_TRUE(served) << c.path;
        EXPECT_EQ(served->mime, c.expected_mime) << c.path;
    }
    // The 100000-byte script comes back at its full decompressed size.
    EXPECT_EQ(serve_embedded(table, bytes, "/assets/index-1.js")->body.size(), 100000u);
}

TEST(Opener, AllowsOnlyMailTelAndWebAddresses)
{
    struct Case {
        char const* url;
        bool allowed;
    };
    // Only http and https with a host, and mailto or tel with text after the colon, pass; an
    // uppercase scheme is refused.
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
