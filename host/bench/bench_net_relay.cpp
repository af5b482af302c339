// The relay of a 50 MB JSON answer: the raw transfer through libcurl alone, and the whole
// http_request command up to the JSON text the bridge hands to the page.

#include "bridge/command_table.h"
#include "commands/net_commands.h"
#include "net/http_client.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <thread>

using namespace zelvo;

namespace {

// A product list of about 50 MB, with accented text so the UTF-8 check has work to do.
std::string const& catalogue_json()
{
    // The catalogue is built once, on the first call, by the static initialiser, and every caller
    // then shares the same string.
    static std::string const json = [] {
        std::string text = "[";
        // Records are appended until the text reaches 50,000,000 bytes, so the final size is
        // slightly above that.
        for (int i = 0; text.size() < 50'000'000; ++i) {
            if (i)
                text += ",";
            text += R"({"id":)" + std::to_string(i) + R"(,"sku":"RF-)" + std::to_string(100000 + i)
                + R"(","titulo":"Pastilha de freio dianteira cerâmica","aplicacao":"Fiat Palio 1.0 8V 2001/2010 – Uno Mille Economy","marca":"Roda Forte","preco":129.9})";
        }
        return text + "]";
    }();
    return json;
}

// A loopback HTTP server serving the catalogue at /products. The constructor returns only once it
// is listening, and the destructor stops it and joins its thread.
struct Server {
    httplib::Server server;
    int port { 0 };
    std::thread thread;

    Server()
    {
        server.Get("/products", [](auto const&, auto& res) { res.set_content(catalogue_json(), "application/json"); });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server()
    {
        server.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/products"; }
};

// One server is shared by every benchmark in this file. It starts on first use and is stopped by
// static destruction at exit.
Server& server()
{
    static Server instance;
    return instance;
}

void BM_RawTransfer(benchmark::State& state)
{
    net::HttpRequest request;
    request.url = server().url();
    // The 120-second limit leaves room for a transfer of about 50 MB.
    request.time_limit = std::chrono::seconds(120);
    for (auto _ : state) {
        auto response = net::perform(request);
        // Comparing the body size with the catalogue size checks that the whole answer arrived.
        if (!response || response->body.size() != catalogue_json().size())
            state.SkipWithError("transfer failed");
        benchmark::DoNotOptimize(response);
    }
    // Bytes processed are iterations times the catalogue size: 5 iterations give about 250 MB.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(catalogue_json().size()));
}
BENCHMARK(BM_RawTransfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The command alone: transfer, UTF-8 check and the result object, before serialisation.
void BM_RelayCommandResult(benchmark::State& state)
{
    bridge::CommandTable table;
    commands::register_net_commands(table);
    // The handler is looked up by name in a table filled by register_net_commands, as the bridge
    // would dispatch it.
    auto const& handler = table.find("http_request")->handler;
    // The arguments have the shape the page sends: method, url, a headers object and timeoutSecs.
    Json args { { "method", "GET" }, { "url", server().url() }, { "headers", Json::object() }, { "timeoutSecs", 120 } };
    for (auto _ : state) {
        // run_handler yields the result object only, so serialisation stays out of this figure.
        auto result = bridge::run_handler(handler, bridge::Args("http_request", args));
        if (!result)
            state.SkipWithError("relay failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(catalogue_json().size()));
}
BENCHMARK(BM_RelayCommandResult)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RelayCommandToBridgeText(benchmark::State& state)
{
    bridge::CommandTable table;
    commands::register_net_commands(table);
    auto const& handler = table.find("http_request")->handler;
    // Unlike the previous benchmark, this one sends an Accept header.
    Json args { { "method", "GET" }, { "url", server().url() }, { "headers", Json { { "Accept", "application/json" } } },
        { "timeoutSecs", 120 } };
    for (auto _ : state) {
        auto reply = bridge::make_reply(bridge::run_handler(handler, bridge::Args("http_request", args)));
        // The reply embeds the response body, so a Json reply shorter than the catalogue means the
        // relay lost data.
        if (reply.kind != bridge::Reply::Kind::Json || reply.body.size() < catalogue_json().size())
            state.SkipWithError("relay failed");
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(catalogue_json().size()));
}
// Each relay row runs five iterations and is timed by wall clock, since the waiting is on the
// network.
BENCHMARK(BM_RelayCommandToBridgeText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
