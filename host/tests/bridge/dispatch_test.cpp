/*
 * Tests the bridge dispatcher. It covers command lookup, argument checking through Args, the three
 * reply kinds, and where commands run: main-thread commands answer inside dispatch, while relay
 * and download commands run on BackgroundLanes workers and reply through a posting function.
 * Synchronous tests pass a poster that runs tasks at once. Asynchronous ones post into
 * FakeMainLoop and drain it on the test thread. The net tests use loopback servers, including ones
 * that never answer, to show relay calls are not blocked by downloads and that stopping the lanes
 * cancels running transfers.
 */
#include "bridge/command_table.h"
#include "bridge/worker_pool.h"
#include "commands/net_commands.h"
#include "net/http_client.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace zelvo;
using namespace zelvo::bridge;

namespace {

// A stand-in for the GTK main loop: tasks posted from workers run when the test drains them.
struct FakeMainLoop {
    // The mutex guards tasks; wake is signalled after each push.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;

    void post(std::function<void()> task)
    {
        {
            // The lock is released before notifying, so a woken waiter does not block on the mutex
            // straight away.
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        wake.notify_all();
    }

    void run_one()
    {
        std::unique_lock lock(mutex);
        // ASSERT in a void function returns early, so a missing task after 10 seconds fails the
        // test instead of hanging.
        ASSERT_TRUE(wake.wait_for(lock, std::chrono::seconds(10), [&] { return !tasks.empty(); }));
        auto task = std::move(tasks.front());
        tasks.pop_front();
        // The task runs unlocked so it can post further tasks without deadlocking.
        lock.unlock();
        task();
    }

    // Runs posted tasks until `done` holds; false when it still does not after `limit`.
    bool run_until(std::function<bool()> const& done, std::chrono::seconds limit = std::chrono::seconds(10))
    {
        // The limit is one deadline for the whole run, not per task, and done is checked before
        // each wait.
        auto const give_up = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            std::unique_lock lock(mutex);
            if (!wake.wait_until(lock, give_up, [&] { return !tasks.empty(); }))
                return false;
            auto task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task();
        }
        return true;
    }
};

// runs counts only handlers that got past reading their arguments. http_request returns a hash of
// its thread id so a test can tell it ran off the caller's thread.
CommandTable sample_table(int* runs)
{
    CommandTable table;
    table.add("get_app_cache", RunsOn::MainThread, [runs](Args const& args) -> Result<Json> {
        // TRY returns the argument failure before runs is incremented.
        auto key = TRY(args.text("key"));
        ++*runs;
        return Json("value of " + key);
    });
    table.add("http_request", RunsOn::RelayLane, [runs](Args const& args) -> Result<Json> {
        auto url = TRY(args.text("url"));
        auto timeout = TRY(args.optional_integer("timeoutSecs"));
        ++*runs;
        // An absent timeoutSecs reads as an empty optional and is shown as 30.
        return Json { { "status", 200 }, { "body", url + " " + std::to_string(timeout.value_or(30)) },
            { "thread", std::hash<std::thread::id> {}(std::this_thread::get_id()) } };
    });
    table.add("throws", RunsOn::MainThread, [](Args const&) -> Result<Json> { throw std::runtime_error("boom"); });
    table.add("fails", RunsOn::MainThread, [](Args const&) -> Result<Json> { return make_error("Arquivo não encontrado no cache."); });
    return table;
}

// Depends on a poster that runs tasks at once; if no reply came, the failure is recorded and a
// placeholder is returned.
Reply dispatch_sync(Dispatcher const& dispatcher, std::string const& name, std::string const& body)
{
    std::optional<Reply> reply;
    dispatcher.dispatch(name, body, [&](Reply r) { reply = std::move(r); });
    EXPECT_TRUE(reply.has_value()) << "a synchronous command must answer before dispatch returns";
    return reply.value_or(Reply { Reply::Kind::Failure, "no reply" });
}

} // namespace

TEST(Dispatch, RejectsBadCallsWithoutRunningTheCommand)
{
    struct Case {
        char const* name;
        char const* body;
        char const* expected_fragments[3];
    };
    // Covers an unknown name, a wrong case, and a key that is missing, null, a number or an array.
    // It also covers a body that is not an object and one that is broken JSON. Each reply must
    // contain every listed fragment, and nullptr fills unused slots.
    Case const cases[] = {
        { "get_app_cachex", R"({"key":"a"})", { "get_app_cachex", "not found", nullptr } },
        { "Get_App_Cache", R"({"key":"a"})", { "Get_App_Cache", nullptr, nullptr } },
        { "get_app_cache", R"({})", { "get_app_cache", "key", nullptr } },
        { "get_app_cache", R"({"key":null})", { "get_app_cache", "key", nullptr } },
        { "get_app_cache", R"({"key":42})", { "get_app_cache", "key", "string" } },
        { "get_app_cache", R"({"key":["a"]})", { "key", "sequence", nullptr } },
        { "get_app_cache", R"([1,2])", { "get_app_cache", "object", nullptr } },
        { "get_app_cache", R"({"key":)", { "get_app_cache", "JSON", nullptr } },
    };
    for (auto const& c : cases) {
        int runs = 0;
        auto table = sample_table(&runs);
        BackgroundLanes pool(1, 1);
        // The Dispatcher needs a pool even when only main-thread commands are called.
        Dispatcher dispatcher(table, pool, [](std::function<void()> task) { task(); });
        auto reply = dispatch_sync(dispatcher, c.name, c.body);
        EXPECT_EQ(reply.kind, Reply::Kind::Failure) << c.name << " " << c.body;
        for (auto const* fragment : c.expected_fragments) {
            if (fragment) {
                EXPECT_NE(reply.body.find(fragment), std::string::npos) << reply.body << " lacks " << fragment;
            }
        }
        EXPECT_EQ(runs, 0) << "the command ran despite bad arguments: " << c.body;
    }
}

TEST(Dispatch, IgnoresUnknownMembersAndReturnsTextRaw)
{
    int runs = 0;
    auto table = sample_table(&runs);
    BackgroundLanes pool(1, 1);
    Dispatcher dispatcher(table, pool, [](std::function<void()> task) { task(); });
    // The unknown "extra" member is ignored, and a string result comes back as Text without JSON
    // quoting.
    auto reply = dispatch_sync(dispatcher, "get_app_cache", R"({"key":"products_acme","extra":{"deep":[1,2]}})");
    EXPECT_EQ(reply.kind, Reply::Kind::Text);
    EXPECT_EQ(reply.body, "value of products_acme");
    EXPECT_EQ(runs, 1);
}

TEST(Dispatch, FailuresAndExceptionsBecomeOnePlainText)
{
    int runs = 0;
    auto table = sample_table(&runs);
    BackgroundLanes pool(1, 1);
    Dispatcher dispatcher(table, pool, [](std::function<void()> task) { task(); });
    auto failed = dispatch_sync(dispatcher, "fails", "{}");
    EXPECT_EQ(failed.kind, Reply::Kind::Failure);
    EXPECT_EQ(failed.body, "Arquivo não encontrado no cache.");
    // An empty body does not stop a command that reads no arguments; the exception's text becomes
    // the Failure body.
    auto thrown = dispatch_sync(dispatcher, "throws", "");
    EXPECT_EQ(thrown.kind, Reply::Kind::Failure);
    EXPECT_EQ(thrown.body, "boom");
}

TEST(Dispatch, BackgroundCommandsRunOffTheMainThreadAndReplyOnIt)
{
    int runs = 0;
    auto table = sample_table(&runs);
    BackgroundLanes pool(2, 2);
    FakeMainLoop loop;
    Dispatcher dispatcher(table, pool, [&loop](std::function<void()> task) { loop.post(std::move(task)); });

    std::optional<Reply> reply;
    std::thread::id replied_on;
    dispatcher.dispatch("http_request", R"({"url":"http://x/","method":"GET","headers":{}})", [&](Reply r) {
        reply = std::move(r);
        replied_on = std::this_thread::get_id();
    });
    // A relay-lane command returns from dispatch before replying; its reply arrives only as a task
    // posted to the loop.
    EXPECT_FALSE(reply.has_value()) << "an asynchronous command must not answer inside dispatch";
    loop.run_one();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(replied_on, std::this_thread::get_id());
    ASSERT_EQ(reply->kind, Reply::Kind::Json);
    auto body = Json::parse(reply->body);
    EXPECT_EQ(body["body"], "http://x/ 30") << "absent timeoutSecs reads as none";
    // The handler ran on another thread even though the reply came back on this one.
    EXPECT_NE(body["thread"].get<std::size_t>(), std::hash<std::thread::id> {}(std::this_thread::get_id()));
}

TEST(Args, ReadsEveryValueTypeAndRejectsIllTypedOnes)
{
    Args args("save_cache_file", Json::parse(R"({
        "relativePath": "products/1/2/main.webp",
        "data": [0, 127, 255],
        "bad": [0, 256],
        "neg": [-1],
        "frac": [1.5],
        "headers": {"b": "2", "a": "1"},
        "badHeaders": {"a": 1},
        "extensions": ["png", "webp"],
        "mixed": ["png", 3],
        "timeoutSecs": 12,
        "huge": 18446744073709551615,
        "float": 1.5,
        "flag": true
    })"));
    // bytes takes only arrays of integers from 0 to 255, so 256, -1, 1.5 and a string are all
    // refused.
    EXPECT_EQ(args.bytes("data").value(), (std::vector<std::uint8_t> { 0, 127, 255 }));
    for (auto const* member : { "bad", "neg", "frac", "relativePath" })
        EXPECT_FALSE(args.bytes(member)) << member;
    auto headers = args.text_map("headers").value();
    ASSERT_EQ(headers.size(), 2u);
    // text_map keeps members in the order they appear in the body, "b" before "a".
    EXPECT_EQ(headers[0].first, "b") << "header order must be kept";
    EXPECT_FALSE(args.text_map("badHeaders"));
    EXPECT_EQ(args.text_list("extensions").value().size(), 2u);
    EXPECT_FALSE(args.text_list("mixed"));
    EXPECT_EQ(args.integer("timeoutSecs").value(), 12);
    // 2^64 − 1 does not fit, and 1.5 is refused rather than truncated.
    EXPECT_FALSE(args.integer("huge"));
    EXPECT_FALSE(args.integer("float"));
    EXPECT_FALSE(args.optional_integer("float"));
    // An absent member is a success holding nothing; a present member of the wrong type fails.
    EXPECT_FALSE(args.optional_integer("absent").value().has_value());
    EXPECT_TRUE(args.boolean("flag").value());
    EXPECT_FALSE(args.boolean("timeoutSecs"));
    EXPECT_FALSE(args.optional_text("absent").value().has_value());
}

TEST(Dispatch, HandlesAHugeArgument)
{
    int runs = 0;
    auto table = sample_table(&runs);
    BackgroundLanes pool(1, 1);
    Dispatcher dispatcher(table, pool, [](std::function<void()> task) { task(); });
    // A 20 MiB key passes through parsing and back unchanged.
    std::string key(20 * 1024 * 1024, 'k');
    auto reply = dispatch_sync(dispatcher, "get_app_cache", Json { { "key", key } }.dump());
    ASSERT_EQ(reply.kind, Reply::Kind::Text);
    // The reply is "value of " (9 characters) followed by the key.
    EXPECT_EQ(reply.body.size(), key.size() + 9);
}

TEST(Dispatch, InvalidUtf8InAResultStillGivesValidJson)
{
    CommandTable table;
    table.add("relay", RunsOn::MainThread, [](Args const&) -> Result<Json> {
        // The bytes 0xFF and 0xFE are not valid UTF-8.
        return Json { { "status", 200 }, { "body", std::string("ok \xff\xfe end") } };
    });
    BackgroundLanes pool(1, 1);
    Dispatcher dispatcher(table, pool, [](std::function<void()> task) { task(); });
    auto reply = dispatch_sync(dispatcher, "relay", "{}");
    ASSERT_EQ(reply.kind, Reply::Kind::Json);
    // Each bad byte becomes U+FFFD (EF BF BD), so the reply is still valid JSON.
    EXPECT_EQ(Json::parse(reply.body)["body"], "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
}

TEST(Dispatch, RelayTimeLimitIsTimeoutSecondsOrThirty)
{
    using std::chrono::milliseconds;
    struct Case {
        Json timeout_secs; // null: the member is left out
        milliseconds limit;
    };
    Case const cases[] = {
        { nullptr, milliseconds(30000) },
        { 8, milliseconds(8000) },
        { 120, milliseconds(120000) },
        { 0, milliseconds(1) }, // no time at all, never libcurl's "0 is no limit"
    };
    for (auto const& c : cases) {
        Json args { { "method", "GET" }, { "url", "http://127.0.0.1:1/" }, { "headers", Json::object() } };
        if (!c.timeout_secs.is_null())
            args["timeoutSecs"] = c.timeout_secs;
        // read_http_request only parses the arguments, so the unreachable port 1 is never
        // contacted.
        auto request = commands::read_http_request(Args("http_request", args));
        ASSERT_TRUE(request) << request.message();
        EXPECT_EQ(request->time_limit, c.limit) << args.dump();
    }
}

TEST(Dispatch, RealRelayWithoutTimeOrWithZeroSeconds)
{
    // Answers after a second: within the default limit, far beyond a zero-second one.
    zelvo::testing::RawServer server([](std::string const&, int fd) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        zelvo::testing::send_all(fd, zelvo::testing::http_reply(200, "OK", "late"));
    });
    CommandTable table;
    commands::register_net_commands(table);
    BackgroundLanes pool(2, 2);
    FakeMainLoop loop;
    Dispatcher dispatcher(table, pool, [&loop](std::function<void()> task) { loop.post(std::move(task)); });

    auto call = [&](Json args) {
        std::optional<Reply> reply;
        dispatcher.dispatch("http_request", args.dump(), [&](Reply r) { reply = std::move(r); });
        loop.run_one();
        return reply.value_or(Reply { Reply::Kind::Failure, "no reply" });
    };
    Json args { { "method", "GET" }, { "url", server.url("/") }, { "headers", Json::object() } };
    auto waited = call(args);
    ASSERT_EQ(waited.kind, Reply::Kind::Json) << waited.body;
    EXPECT_EQ(Json::parse(waited.body), (Json { { "status", 200 }, { "body", "late" } }));

    // Zero seconds becomes a 1 ms limit, so the one-second answer fails with "timed out".
    args["timeoutSecs"] = 0;
    auto cut = call(args);
    EXPECT_EQ(cut.kind, Reply::Kind::Failure);
    EXPECT_NE(cut.body.find("timed out"), std::string::npos) << cut.body;
}

// --- background lanes ---------------------------------------------------------------------
// The picture sync keeps eight downloads running; a server that never answers holds each
// for its whole time limit (30 s).

namespace {

struct LanesHarness {
    CommandTable table;
    // With these lanes eight downloads run at once and further ones queue, as the tests below rely
    // on.
    BackgroundLanes lanes { 4, 8 };
    FakeMainLoop loop;
    // Members are built in declaration order, so table, lanes and loop exist before the dispatcher
    // that uses them.
    Dispatcher dispatcher { table, lanes, [this](std::function<void()> task) { loop.post(std::move(task)); } };
    std::vector<Reply> download_replies;

    LanesHarness() { commands::register_net_commands(table); }

    void start_downloads(std::string const& url, int count)
    {
        for (int i = 0; i < count; ++i) {
            // Each reply is stored when the test drains the loop, on the test thread.
            dispatcher.dispatch("download_remote_bytes", Json { { "url", url } }.dump(),
                [this](Reply reply) { download_replies.push_back(std::move(reply)); });
        }
    }
};

} // namespace

TEST(BackgroundLanes, ARelayCallAnswersWhileEightDownloadsHang)
{
    zelvo::testing::SilentServer hanging;
    zelvo::testing::LoopbackServer answering([](httplib::Server& s) {
        s.Get("/version", [](auto const&, auto& res) { res.set_content(R"({"version":"7"})", "application/json"); });
    });
    LanesHarness harness;
    harness.start_downloads(hanging.url("/picture.webp"), 8);
    // Waiting for all eight connections makes sure every download slot is taken before the relay
    // call.
    ASSERT_TRUE(hanging.wait_for_connections(8));

    std::optional<Reply> relayed;
    harness.dispatcher.dispatch("http_request",
        Json { { "method", "GET" }, { "url", answering.url("/version") }, { "headers", Json::object() } }.dump(),
        [&](Reply reply) { relayed = std::move(reply); });
    // The downloads hang for their 30-second limit while this waits at most 10, so an answer
    // proves the relay call did not queue behind them.
    ASSERT_TRUE(harness.loop.run_until([&] { return relayed.has_value(); })) << "the relay call waited behind the downloads";
    ASSERT_EQ(relayed->kind, Reply::Kind::Json) << relayed->body;
    EXPECT_EQ(Json::parse(relayed->body)["body"], R"({"version":"7"})");
    EXPECT_TRUE(harness.download_replies.empty()) << "the downloads were meant to be still hanging";
}

TEST(BackgroundLanes, StoppingCancelsRunningTransfersAndDropsQueuedJobs)
{
    zelvo::testing::SilentServer hanging;
    LanesHarness harness;
    // Twelve downloads are started; only eight connect, and four wait in the queue.
    harness.start_downloads(hanging.url("/picture.webp"), 12); // eight running, four queued
    ASSERT_TRUE(hanging.wait_for_connections(8));

    harness.lanes.stop(); // returns once every worker has ended
    // Dispatched after stop, this call never runs, never replies and never connects.
    harness.dispatcher.dispatch("download_remote_bytes", Json { { "url", hanging.url("/late.webp") } }.dump(),
        [&](Reply reply) { harness.download_replies.push_back(std::move(reply)); });

    // The eight running transfers were cancelled, not timed out; nothing queued or submitted
    // later ever ran.
    ASSERT_TRUE(harness.loop.run_until([&] { return harness.download_replies.size() >= 8; }, std::chrono::seconds(1)));
    for (auto const& reply : harness.download_replies) {
        EXPECT_EQ(reply.kind, Reply::Kind::Failure);
        // Cancelled transfers report kStoppedMessage, not a timeout.
        EXPECT_EQ(reply.body, net::kStoppedMessage);
    }
    EXPECT_EQ(harness.download_replies.size(), 8u);
    // No ninth reply arrives within a second, so the queued and late jobs were dropped without
    // replying.
    EXPECT_FALSE(harness.loop.run_until([&] { return harness.download_replies.size() > 8; }, std::chrono::seconds(1)));
    // The server saw exactly eight connections, so no queued job reached it.
    EXPECT_EQ(hanging.connections(), 8u);
}
