/*
 * Tests the app scheme handler, which runs bridge commands for POST /__ipc/<name> and serves
 * pages, and also tests the embedded asset server. Harness builds a table of three commands: echo
 * counts its runs and returns its arguments, unpack reports a packed text argument as hex, and
 * packed returns raw bytes. It adds a dispatcher that runs tasks inline and a handler whose launch
 * token is "secret-token". send turns a header map and a body into a SchemeRequest and returns the
 * one response. The runs count and the body_read flag let tests show that a refused call neither
 * ran a command nor read its body.
 */
#include "app/app_scheme_handler.h"
#include "app/embedded_assets.h"
#include "store/compression.h"
#include "bridge/worker_pool.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace zelvo;
using namespace zelvo::app;

namespace {

struct Harness {
    bridge::CommandTable table;
    bridge::BackgroundLanes pool { 1, 1 };
    std::optional<bridge::Dispatcher> dispatcher;
    std::optional<AppSchemeHandler> transport;
    int runs = 0;
    std::optional<std::string> body_read_error; // the stream's text when the body cannot be read

    Harness()
    {
        table.add("echo", bridge::RunsOn::MainThread, [this](bridge::Args const& args) -> Result<Json> {
            ++runs;
            return args.raw();
        });
        table.add("unpack", bridge::RunsOn::MainThread, [](bridge::Args const& args) -> Result<Json> {
            auto payload = TRY(args.packed_text("payload"));
            std::string hex;
            for (unsigned char byte : payload.bytes) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02x", byte);
                hex += digits;
            }
            Json answer { { "gzip", payload.gzip }, { "hex", hex } };
            if (payload.checked_size)
                answer["checked_size"] = *payload.checked_size;
            return answer;
        });
        table.add("packed", bridge::RunsOn::MainThread, [](bridge::Args const&) -> Result<Json> {
            return Json::binary({ 0x1f, 0x8b, 0x08 });
        });
        // Tasks run inline, so a MainThread command finishes inside handle and the response is
        // already set when send checks it.
        dispatcher.emplace(table, pool, [](std::function<void()> task) { task(); });
        // Only "/index.html" is a known page. Every other path returns nullopt, which the tests
        // below see as 404.
        transport.emplace(*dispatcher, "secret-token", [](platform::SchemeRequest const& request) -> std::optional<platform::SchemeResponse> {
            if (request.path == "/index.html")
                return platform::SchemeResponse { 200, "text/html", "<html>", {} };
            return std::nullopt;
        });
    }

    platform::SchemeResponse send(std::string method, std::string path, std::map<std::string, std::string> headers,
        std::string body, bool* body_read = nullptr)
    {
        platform::SchemeRequest request;
        request.method = std::move(method);
        request.path = std::move(path);
        // Lookup is on the map's exact key, so tests must spell header names exactly as the
        // handler asks for them.
        request.header = [headers](std::string_view name) -> std::optional<std::string> {
            auto it = headers.find(std::string(name));
            if (it == headers.end())
                return std::nullopt;
            return it->second;
        };
        // body_read records whether the handler asked for the body at all, and body_read_error
        // makes that read fail with the given text.
        request.read_body = [this, body, body_read]() -> Result<std::string> {
            if (body_read)
                *body_read = true;
            if (body_read_error)
                return make_error(*body_read_error);
            return body;
        };
        std::optional<platform::SchemeResponse> answer;
        transport->handle(request, [&](platform::SchemeResponse r) { answer = std::move(r); });
        EXPECT_TRUE(answer.has_value());
        // When no response came, the expectation above fails and status 0 is returned, so the
        // caller's checks fail as well.
        return answer.value_or(platform::SchemeResponse { 0, "", "", {} });
    }
};

} // namespace

TEST(AppSchemeHandler, RefusesCallersWithoutTheTokenBeforeReadingTheBody)
{
    struct Case {
        char const* what;
        std::map<std::string, std::string> headers;
    };
    // Each case must give 403 with the body never read and echo never run: a missing, altered or
    // partial token, or the right token sent with a foreign or "null" Origin.
    Case const cases[] = {
        { "no token (an iframe or a no-cors request)", {} },
        { "wrong token", { { "X-Zelvo-Ipc", "secret-tokeX" } } },
        { "token prefix", { { "X-Zelvo-Ipc", "secret" } } },
        { "foreign origin with the right token", { { "X-Zelvo-Ipc", "secret-token" }, { "Origin", "https://www.youtube.com" } } },
        { "null origin", { { "X-Zelvo-Ipc", "secret-token" }, { "Origin", "null" } } },
    };
    for (auto const& c : cases) {
        // A fresh Harness for each case keeps runs and body_read from leaking from one case into
        // the next.
        Harness h;
        bool body_read = false;
        auto response = h.send("POST", "/__ipc/echo", c.headers, R"({"a":1})", &body_read);
        EXPECT_EQ(response.status, 403) << c.what;
        EXPECT_FALSE(body_read) << c.what;
        EXPECT_EQ(h.runs, 0) << c.what;
    }
}

TEST(AppSchemeHandler, AnswersTheOwnPage)
{
    Harness h;
    // The right token from the app's own origin is accepted, and echo returns the JSON body, so
    // "a"[1] is 2.
    auto ok = h.send("POST", "/__ipc/echo", { { "X-Zelvo-Ipc", "secret-token" }, { "Origin", "app://localhost" } },
        R"({"a":[1,2]})");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.content_type, "application/json");
    EXPECT_EQ(Json::parse(ok.body)["a"][1], 2);

    // This call has no Origin header yet passes the token check, and the unknown command gives a
    // 500 whose body names it.
    auto unknown = h.send("POST", "/__ipc/nope", { { "X-Zelvo-Ipc", "secret-token" } }, "{}");
    EXPECT_EQ(unknown.status, 500);
    EXPECT_NE(unknown.body.find("nope"), std::string::npos);

    // A compressed text goes as its bytes, marked for the page to inflate.
    auto packed = h.send("POST", "/__ipc/packed", { { "X-Zelvo-Ipc", "secret-token" } }, "{}");
    EXPECT_EQ(packed.status, 200);
    EXPECT_EQ(packed.body, std::string("\x1f\x8b\x08"));
    // The result-kind header must appear exactly once, with the value "gzip-text".
    EXPECT_EQ(std::count(packed.headers.begin(), packed.headers.end(), std::pair<std::string, std::string>(kResultKindHeader, "gzip-text")), 1);

    // GET on an IPC path is 405, while GET of other paths goes to the page callback: 200 for
    // /index.html and 404 otherwise.
    EXPECT_EQ(h.send("GET", "/__ipc/echo", { { "X-Zelvo-Ipc", "secret-token" } }, "").status, 405);
    EXPECT_EQ(h.send("GET", "/index.html", {}, "").status, 200);
    EXPECT_EQ(h.send("GET", "/missing.js", {}, "").status, 404);
}

TEST(AppSchemeHandler, LongTextArgumentsTravelRawAfterTheJson)
{
    Harness h;
    std::map<std::string, std::string> const token { { "X-Zelvo-Ipc", "secret-token" } };
    auto with_member = [&](std::string spec) {
        auto headers = token;
        headers.emplace(kTextMemberHeader, std::move(spec));
        return headers;
    };
    std::string const json = R"({"key":"produtos_açaí"})";
    std::string const text = "{\"titulo\":\"Peça \u2026\"}";
    // The header reads "<member>;<JSON length in bytes>": the body's first json.size() bytes are
    // the JSON, and the rest becomes the string member "payload". ç and í each count as two bytes.
    auto ok = h.send("POST", "/__ipc/echo", with_member("payload;" + std::to_string(json.size())), json + text);
    ASSERT_EQ(ok.status, 200) << ok.body;
    auto echoed = Json::parse(ok.body);
    EXPECT_EQ(echoed["key"], "produtos_açaí");
    EXPECT_EQ(echoed["payload"], text);

    struct Case {
        std::string spec;
        std::string body;
    };
    // Each spec or body breaks one rule: no length, no member name, a non-numeric or negative
    // length, a length past the body or one cutting the JSON short, JSON that is not an object, a
    // tail that is not UTF-8, and an unknown, empty or repeated encoding.
    Case const refused[] = {
        { "payload", json + text },
        { ";5", json + text },
        { "payload;x", json + text },
        { "payload;-1", json + text },
        { "payload;" + std::to_string(json.size() + text.size() + 1), json + text },
        { "payload;" + std::to_string(json.size() - 1), json + text },
        { "payload;2", "[]" + text },
        { "payload;" + std::to_string(json.size()), json + "ab\xFF" },
        { "payload;" + std::to_string(json.size()) + ";br", json + text },
        { "payload;" + std::to_string(json.size()) + ";", json + text },
        { "payload;" + std::to_string(json.size()) + ";gzip;gzip", json + text },
    };
    int const runs_before = h.runs;
    for (auto const& c : refused) {
        auto answer = h.send("POST", "/__ipc/echo", with_member(c.spec), c.body);
        EXPECT_EQ(answer.status, 500) << c.spec;
        EXPECT_NE(answer.body.find("invalid args for command `echo`"), std::string::npos) << c.spec << ": " << answer.body;
    }
    // None of the refused calls may reach echo.
    EXPECT_EQ(h.runs, runs_before);

    // A text sent gzip-compressed reaches the command as those bytes, marked; a plain one as text.
    std::string const packed("\x1f\x8b\x08\x00\xFF\xFE", 6);
    // With ";gzip", the tail reaches the command as its raw bytes, marked gzip, so the six bytes
    // come back unchanged as hex.
    auto gzip = h.send("POST", "/__ipc/unpack", with_member("payload;" + std::to_string(json.size()) + ";gzip"), json + packed);
    ASSERT_EQ(gzip.status, 200) << gzip.body;
    EXPECT_EQ(Json::parse(gzip.body), (Json { { "gzip", true }, { "hex", "1f8b0800fffe" } }));
    auto plain = h.send("POST", "/__ipc/unpack", with_member("payload;" + std::to_string(json.size())), json + "Peça");
    ASSERT_EQ(plain.status, 200) << plain.body;
    // The plain tail arrives as UTF-8 text: "Peça" shows c3a7 for the ç.
    EXPECT_EQ(Json::parse(plain.body), (Json { { "gzip", false }, { "hex", "5065c3a761" } }));
}

TEST(AppSchemeHandler, LongArgumentsSentAheadInParts)
{
    Harness h;
    std::map<std::string, std::string> const token { { "X-Zelvo-Ipc", "secret-token" } };
    auto with = [&](std::map<std::string, std::string> extra) {
        auto headers = token;
        headers.merge(extra);
        return headers;
    };
    // part stages bytes under the spec "<id>;<index>[;gzip]". call names a staged id and sends the
    // JSON plus an optional tail, which is appended after the staged text.
    auto part = [&](std::string command, std::string spec, std::string bytes) {
        return h.send("POST", "/__ipc/" + command, with({ { kPartHeader, std::move(spec) } }), std::move(bytes));
    };
    std::string const json = R"({"key":"k"})";
    auto call = [&](std::string command, std::string id, std::string spec_tail, std::string tail) {
        return h.send("POST", "/__ipc/" + command,
            with({ { kStagedHeader, std::move(id) }, { kTextMemberHeader, "payload;" + std::to_string(json.size()) + spec_tail } }),
            json + tail);
    };

    // A text in parts, cut inside "ç": the command sees the whole text once, and not before.
    ASSERT_EQ(part("echo", "a1;0", "Pe\xC3").status, 200);
    ASSERT_EQ(part("echo", "a1;1", "\xA7" "a ").status, 200);
    // Staging alone runs nothing; the command runs only when the call arrives.
    EXPECT_EQ(h.runs, 0);
    auto whole = call("echo", "a1", "", "fim");
    ASSERT_EQ(whole.status, 200) << whole.body;
    EXPECT_EQ(Json::parse(whole.body), (Json { { "key", "k" }, { "payload", "Peça fim" } }));
    EXPECT_EQ(h.runs, 1);
    // Taken by its call: the same id again has nothing waiting.
    EXPECT_EQ(call("echo", "a1", "", "").status, 500);

    // A gzip text is checked as it arrives; the command gets the bytes and the text's length.
    std::string const text = "Peça " + std::string(200000, 'x');
    auto gzip = *store::gzip_compress(text);
    auto cut = gzip.size() / 2;
    ASSERT_EQ(part("unpack", "g;0;gzip", gzip.substr(0, cut)).status, 200);
    ASSERT_EQ(part("unpack", "g;1;gzip", gzip.substr(cut)).status, 200);
    auto packed = call("unpack", "g", ";gzip", "");
    ASSERT_EQ(packed.status, 200) << packed.body;
    auto unpacked = Json::parse(packed.body);
    EXPECT_EQ(unpacked["gzip"], true);
    EXPECT_EQ(unpacked["checked_size"], text.size());
    // checked_size is the inflated length, while hex is twice the gzip length, because the command
    // receives the compressed bytes.
    EXPECT_EQ(unpacked["hex"].get<std::string>().size(), gzip.size() * 2);

    // Refused: each case's call fails with its reason and the command never runs.
    struct Case {
        char const* what;
        std::vector<std::pair<std::string, std::string>> parts; // spec, bytes
        std::string id;
        std::string spec_tail;
        std::string expected;
    };
    std::string const bad_utf8 = *store::gzip_compress("ab\xFF" "cd");
    // Most faults surface at the call as "did not all arrive": a missing part 0, a gap, parts with
    // different encodings, bad gzip, and malformed ids, indexes or encodings. A call whose
    // encoding differs from its parts, or plain bytes that are not UTF-8, get their own messages,
    // and a gzip stream cut short fails as invalid args.
    Case const refused[] = {
        { "no first part", { { "n;1", "hello" } }, "n", "", "did not all arrive" },
        { "a gap", { { "n;0", "hel" }, { "n;2", "o" } }, "n", "", "did not all arrive" },
        { "another command's parts", {}, "a2", "", "did not all arrive" },
        { "encodings differ between parts", { { "n;0", "hel" }, { "n;1;gzip", "lo" } }, "n", "", "did not all arrive" },
        { "the call's encoding differs", { { "n;0", "hello" } }, "n", ";gzip", "differ in encoding" },
        { "not UTF-8", { { "n;0", "ab\xFF" } }, "n", "", "invalid UTF-8" },
        { "not gzip", { { "n;0;gzip", "not gzip at all" } }, "n", ";gzip", "did not all arrive" },
        { "gzip of bytes that are not UTF-8", { { "n;0;gzip", bad_utf8 } }, "n", ";gzip", "did not all arrive" },
        { "gzip cut short", { { "n;0;gzip", gzip.substr(0, cut) } }, "n", ";gzip", "invalid args" },
        { "malformed id", { { "n n;0", "hello" } }, "n n", "", "did not all arrive" },
        { "malformed offset", { { "n;x", "hello" } }, "n", "", "did not all arrive" },
        { "malformed encoding", { { "n;0;br", "hello" } }, "n", "", "did not all arrive" },
    };
    // a2 is staged for unpack, so echo's call with that id must not find it.
    ASSERT_EQ(part("unpack", "a2;0", "text").status, 200);
    int const runs_before = h.runs;
    for (auto const& c : refused) {
        for (auto const& [spec, bytes] : c.parts)
            part("echo", spec, bytes);
        auto answer = call("echo", c.id, c.spec_tail, "");
        EXPECT_EQ(answer.status, 500) << c.what;
        EXPECT_NE(answer.body.find(c.expected), std::string::npos) << c.what << ": " << answer.body;
    }
    EXPECT_EQ(h.runs, runs_before);
    // The part that breaks the rules is itself refused with the reason.
    auto bad_part = part("echo", "m;0;gzip", "not gzip at all");
    EXPECT_EQ(bad_part.status, 500);
    EXPECT_NE(bad_part.body.find(store::kBadGzipMessage), std::string::npos) << bad_part.body;
    // Sent ahead without a text member on the call: refused.
    ASSERT_EQ(part("echo", "t;0", "text").status, 200);
    // A staged id without a text member header on the call is not accepted.
    EXPECT_EQ(h.send("POST", "/__ipc/echo", with({ { kStagedHeader, "t" } }), json).status, 500);
    EXPECT_EQ(h.runs, runs_before);

    // Uploads left behind make way for new ones: only the newest few are kept.
    for (std::size_t i = 0; i <= kMaxStagedUploads; ++i)
        ASSERT_EQ(part("echo", "u" + std::to_string(i) + ";0", "x").status, 200);
    EXPECT_EQ(call("echo", "u0", "", "").status, 500);
    EXPECT_EQ(call("echo", "u" + std::to_string(kMaxStagedUploads), "", "").status, 200);
}

TEST(AppSchemeHandler, RefusesACallWhoseBodyCannotBeRead)
{
    Harness h;
    // The body read fails, so the call is a 500 whose text joins the command name and the read
    // error, and echo never runs.
    h.body_read_error = "Connection reset by peer";
    auto response = h.send("POST", "/__ipc/echo", { { "X-Zelvo-Ipc", "secret-token" }, { "Origin", "app://localhost" } },
        R"({"a":1})");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, "could not read the arguments of command `echo`: Connection reset by peer");
    EXPECT_EQ(h.runs, 0);
}

TEST(AppSchemeHandler, BootstrapScriptCarriesTokenAndEndpoint)
{
    auto script = bridge_bootstrap_script("abc123");
    EXPECT_NE(script.find("\"token\":\"abc123\""), std::string::npos);
    EXPECT_NE(script.find("app://localhost/__ipc/"), std::string::npos);
    // A launch token has 64 characters and differs between two calls.
    EXPECT_EQ(make_launch_token().size(), 64u);
    EXPECT_NE(make_launch_token(), make_launch_token());
}

TEST(EmbeddedAssets, ServesFilesAndHistoryRoutes)
{
    std::string blob;
    std::vector<EmbeddedAsset> table;
    std::vector<std::string> paths;
    auto add = [&](char const* path, char const* mime, std::string const& raw) {
        // The buffer is sized by the encoder's bound plus slack. size goes in as the buffer's
        // capacity and comes back as the compressed length.
        std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
        std::size_t size = out.size();
        ASSERT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, raw.size(),
            reinterpret_cast<uint8_t const*>(raw.data()), &size, reinterpret_cast<uint8_t*>(out.data())));
        // Each row holds path, type, the file's offset in the blob, its compressed size and its
        // raw size. The files sit back to back in the blob.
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
    // "/" and an extensionless route such as /produto/42 fall back to index.html, while missing
    // paths with an extension are not found.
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
    // The body served is the decompressed file, so its size is the raw 100000 bytes.
    EXPECT_EQ(serve_embedded(table, bytes, "/assets/index-1.js")->body.size(), 100000u);
}
