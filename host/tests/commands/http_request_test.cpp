/*
 * Tests the http_request command against local servers. RawServer records the raw request bytes,
 * so the exact request line and headers can be checked, while LoopbackServer serves fixed routes.
 * Every call through the fixture also checks that the command runs on the relay lane. The cases
 * cover what is sent: method text kept as given, no User-Agent, and a default Accept. They cover
 * what comes back: any HTTP status is a result with status and body, and invalid UTF-8 is
 * replaced. They also cover what is refused before sending and what is reported with the client's
 * error text.
 */
#include "commands/net_commands.h"
#include "support/loopback_server.h"

#include "bridge/command_table.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

using namespace zelvo;
using namespace zelvo::testing;

namespace {

class HttpRequestCommand : public ::testing::Test {
protected:
    HttpRequestCommand() { commands::register_net_commands(m_table); }

    Result<Json> call(std::string const& name, Json args) const
    {
        auto const* command = m_table.find(name);
        EXPECT_NE(command, nullptr) << name;
        // Besides running the handler, checks that http_request is registered to run on
        // bridge::RunsOn::RelayLane.
        EXPECT_EQ(command->runs_on, bridge::RunsOn::RelayLane) << name;
        return bridge::run_handler(command->handler, bridge::Args(name, std::move(args)));
    }

    // Builds the three arguments the command needs. headers defaults to an empty object because
    // leaving it out is an argument error.
    static Json request(std::string method, std::string url, Json headers = Json::object())
    {
        return Json { { "method", std::move(method) }, { "url", std::move(url) }, { "headers", std::move(headers) } };
    }

    bridge::CommandTable m_table;
};

// Splits a raw request at the blank line: the head holds the request line and headers, the body
// everything after it.
std::string head_of(std::string const& request) { return request.substr(0, request.find("\r\n\r\n")); }
std::string body_of(std::string const& request) { return request.substr(request.find("\r\n\r\n") + 4); }

TEST_F(HttpRequestCommand, SendsMethodHeadersAndBodyAsGiven)
{
    RawServer server([](std::string const&, int fd) { send_all(fd, http_reply(200, "OK", "{}")); });

    struct Case {
        std::string method;
        std::optional<std::string> body;
        std::string request_line;
        bool announces_length;
    };
    // announces_length is true for POST and PUT even without a body, where "Content-Length: 0" is
    // expected, and false for GET, DELETE and the other methods.
    Case const cases[] = {
        { "get", std::nullopt, "get /x HTTP/1.1", false }, // extension token, not GET
        { "GET", std::nullopt, "GET /x HTTP/1.1", false },
        { "PURGE", std::nullopt, "PURGE /x HTTP/1.1", false },
        { "POST", std::string("{\"login\":\"ana\",\"nome\":\"Jo\xC3\xA3o\"}"), "POST /x HTTP/1.1", true },
        { "POST", std::nullopt, "POST /x HTTP/1.1", true },
        { "PUT", std::string("plain"), "PUT /x HTTP/1.1", true },
        { "DELETE", std::nullopt, "DELETE /x HTTP/1.1", false },
    };
    for (auto const& c : cases) {
        auto args = request(c.method, server.url("/x"), Json { { "X-First", "1" }, { "X-Second", "2" } });
        if (c.body)
            args["body"] = *c.body;
        auto result = call("http_request", args);
        ASSERT_TRUE(result) << c.method << ": " << result.message();
        EXPECT_EQ(result->at("status"), 200);

        // back() picks the request made in this iteration, the most recent one the server
        // recorded.
        auto sent = server.requests().back();
        std::string head = head_of(sent);
        EXPECT_EQ(head.substr(0, head.find("\r\n")), c.request_line);
        EXPECT_LT(head.find("X-First: 1"), head.find("X-Second: 2")) << c.method;
        EXPECT_EQ(head.find("User-Agent"), std::string::npos) << c.method;
        EXPECT_NE(head.find("Accept: */*"), std::string::npos) << c.method;
        EXPECT_EQ(head.find("Content-Type"), std::string::npos) << c.method;
        EXPECT_EQ(head.find("Expect"), std::string::npos) << c.method;
        EXPECT_EQ(body_of(sent), c.body.value_or("")) << c.method;
        EXPECT_EQ(head.find("Content-Length: " + std::to_string(c.body.value_or("").size())) != std::string::npos,
            c.announces_length) << c.method;
    }
}

TEST_F(HttpRequestCommand, CallerHeadersReplaceDefaultsAndEmptyValuesAreSent)
{
    RawServer server([](std::string const&, int fd) { send_all(fd, http_reply(200, "OK", "")); });
    auto result = call("http_request",
        request("POST", server.url("/"), Json { { "Accept", "application/json" }, { "Content-Type", "application/json" }, { "X-Empty", "" } }));
    ASSERT_TRUE(result) << result.message();
    std::string head = head_of(server.requests().back());
    EXPECT_NE(head.find("Accept: application/json"), std::string::npos);
    EXPECT_EQ(head.find("*/*"), std::string::npos);
    EXPECT_NE(head.find("Content-Type: application/json"), std::string::npos);
    EXPECT_NE(head.find("X-Empty:"), std::string::npos);
}

// Error statuses are results, not failures: the JSON holds exactly status and body. The latin1
// route returns bytes that are not valid UTF-8, and the body comes back with replacement
// characters. The /old route checks that a 301 is followed to /new.
TEST_F(HttpRequestCommand, AnyStatusIsAResultWithItsBody)
{
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/missing", [](auto const&, auto& res) {
            res.status = 404;
            res.set_content(R"({"erro":"não achado"})", "application/json");
        });
        s.Get("/broken", [](auto const&, auto& res) {
            res.status = 500;
            res.set_content("falhou", "text/plain");
        });
        s.Get("/latin1", [](auto const&, auto& res) { res.set_content(std::string("Ol\xE1 S\xE3o Paulo \xF0\x9F\x98"), "text/plain; charset=iso-8859-1"); });
        s.Get("/old", [](auto const&, auto& res) { res.set_redirect("/new", 301); });
        s.Get("/new", [](auto const&, auto& res) { res.set_content("novo", "text/plain"); });
    });
    struct Case {
        char const* path;
        int status;
        std::string body;
    };
    Case const cases[] = {
        { "/missing", 404, R"({"erro":"não achado"})" },
        { "/broken", 500, "falhou" },
        { "/latin1", 200, "Ol\xEF\xBF\xBD S\xEF\xBF\xBDo Paulo \xEF\xBF\xBD" }, // each bad sequence one U+FFFD
        { "/old", 200, "novo" },
    };
    for (auto const& c : cases) {
        auto result = call("http_request", request("GET", server.url(c.path)));
        ASSERT_TRUE(result) << c.path << ": " << result.message();
        EXPECT_EQ(*result, (Json { { "status", c.status }, { "body", c.body } })) << c.path;
    }
}

// Methods that are empty, contain a space, CR/LF or non-ASCII bytes are refused, as are header
// names that are empty or contain a space, and values holding CR/LF or NUL. Each gets an exact
// message.
TEST_F(HttpRequestCommand, RefusesBadMethodsAndHeadersBeforeSending)
{
    RawServer server([](std::string const&, int fd) { send_all(fd, http_reply(200, "OK", "")); });
    struct Case {
        std::string method;
        Json headers;
        std::string error;
    };
    Case const cases[] = {
        { "", Json::object(), "invalid HTTP method" },
        { "GE T", Json::object(), "invalid HTTP method" },
        { "GET\r\nX-Injected: 1", Json::object(), "invalid HTTP method" },
        { "G\xC3\x89T", Json::object(), "invalid HTTP method" },
        { "GET", Json { { "Bad Name", "x" } }, "invalid HTTP header name" },
        { "GET", Json { { "", "x" } }, "invalid HTTP header name" },
        { "GET", Json { { "X-Ok", "a\r\nX-Injected: 1" } }, "invalid HTTP header value" },
        { "GET", Json { { "X-Ok", std::string("a\0b", 3) } }, "invalid HTTP header value" },
    };
    for (auto const& c : cases) {
        auto result = call("http_request", request(c.method, server.url("/"), c.headers));
        ASSERT_FALSE(result) << c.method;
        EXPECT_EQ(result.message(), c.error) << c.method;
    }
    // An empty request log shows that the checks run before anything is sent.
    EXPECT_TRUE(server.requests().empty());
}

// Transport failures become errors whose message contains the client's text: a redirect loop, a
// timeout, a refused connection, a bad URL, an unsupported scheme and a URL with an embedded NUL.
TEST_F(HttpRequestCommand, ClientFailuresCarryTheClientsText)
{
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/loop", [](auto const&, auto& res) { res.set_redirect("/loop", 302); });
        s.Get("/slow", [](auto const&, auto& res) {
            // Bytes keep coming, but the whole exchange takes longer than the limit.
            res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                // Each chunk takes 200 ms and adds one byte. The reply ends only after 42 chunks,
                // about 8.4 seconds, well past the 1-second limit.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                sink.write("x", 1);
                if (offset > 40)
                    sink.done();
                return true;
            });
        });
    });
    RefusingPort closed;
    struct Case {
        std::string url;
        std::optional<int> timeout_secs;
        std::string error_part;
    };
    Case const cases[] = {
        { server.url("/loop"), std::nullopt, "Maximum (10) redirects followed" },
        { server.url("/slow"), 1, "Operation timed out" },
        { "http://127.0.0.1:" + std::to_string(closed.port()) + "/", std::nullopt, "Failed to connect" },
        { "not a url", std::nullopt, "" },
        { "file:///etc/passwd", std::nullopt, "Protocol \"file\" not supported" },
        { std::string("http://127.0.0.1:1/\0http://example.com/", 39), std::nullopt, "URL using bad/illegal format" },
    };
    // The "not a url" case has an empty error_part, so it only needs some non-empty message. The
    // last URL is built with length 39 to keep the part after the NUL.
    for (auto const& c : cases) {
        auto args = request("GET", c.url);
        if (c.timeout_secs)
            args["timeoutSecs"] = *c.timeout_secs;
        auto result = call("http_request", args);
        ASSERT_FALSE(result) << c.url;
        EXPECT_FALSE(result.message().empty()) << c.url;
        EXPECT_NE(result.message().find(c.error_part), std::string::npos) << c.url << ": " << result.message();
    }
}

// A redirect to a file, ftp, gopher, dict or scp address must be refused with the client's
// "Protocol ... not supported" text, so a redirect cannot lead the request to a local file or
// another protocol.
TEST_F(HttpRequestCommand, RedirectsLeadOnlyToHttpAndHttps)
{
    TestFolder folder;
    write_file(folder / "secret.txt", "local secret");
    RefusingPort closed;
    std::string const elsewhere = "127.0.0.1:" + std::to_string(closed.port());
    // Each path redirects to the address after "/to/"; the answer of the last hop is the target's.
    LoopbackServer server([](httplib::Server& s) {
        // The pattern captures everything after "/to/" and sends it back as the target of a 302.
        s.Get(R"(/to/(.*))", [](auto const& req, auto& res) { res.set_redirect(req.matches[1].str(), 302); });
    });
    struct Case {
        std::string target;
        std::string scheme;
    };
    Case const cases[] = {
        { "file://" + (folder / "secret.txt").string(), "file" },
        { "ftp://" + elsewhere + "/secret.txt", "ftp" },
        { "gopher://" + elsewhere + "/", "gopher" },
        { "dict://" + elsewhere + "/d:secret", "dict" },
        { "scp://" + elsewhere + "/secret.txt", "scp" },
    };
    for (auto const& c : cases) {
        auto result = call("http_request", request("GET", server.url("/to/" + c.target)));
        ASSERT_FALSE(result) << c.target << " was followed: " << (result ? result->dump() : "");
        EXPECT_NE(result.message().find("Protocol \"" + c.scheme + "\""), std::string::npos) << c.target << ": " << result.message();
        EXPECT_NE(result.message().find("not supported"), std::string::npos) << c.target << ": " << result.message();
    }
    // An http hop is followed as usual.
    auto followed = call("http_request", request("GET", server.url("/to/http://" + elsewhere + "/")));
    ASSERT_FALSE(followed);
    // "Failed to connect" shows that the redirect was taken and only the connection to the closed
    // port failed.
    EXPECT_NE(followed.message().find("Failed to connect"), std::string::npos) << followed.message();
}

// Missing or mistyped arguments fail with a message naming the argument: no headers, no method, a
// header value that is not a string, a negative timeoutSecs, or a body that is not a string.
TEST_F(HttpRequestCommand, ArgumentErrorsStopTheCall)
{
    struct Case {
        Json args;
        std::string error_part;
    };
    Case const cases[] = {
        { Json { { "method", "GET" }, { "url", "http://127.0.0.1:1/" } }, "headers" },
        { Json { { "url", "http://127.0.0.1:1/" }, { "headers", Json::object() } }, "method" },
        { Json { { "method", "GET" }, { "url", "http://127.0.0.1:1/" }, { "headers", Json { { "A", 1 } } } }, "headers" },
        { Json { { "method", "GET" }, { "url", "http://127.0.0.1:1/" }, { "headers", Json::object() }, { "timeoutSecs", -1 } }, "timeoutSecs" },
        { Json { { "method", "GET" }, { "url", "http://127.0.0.1:1/" }, { "headers", Json::object() }, { "body", 5 } }, "body" },
    };
    for (auto const& c : cases) {
        auto result = call("http_request", c.args);
        ASSERT_FALSE(result) << c.args.dump();
        EXPECT_NE(result.message().find(c.error_part), std::string::npos) << result.message();
    }
}

} // namespace
