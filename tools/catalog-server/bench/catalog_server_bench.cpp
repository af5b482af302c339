// Figures for the stand-in: how fast the catalogue and pictures are made, how quickly the
// server is ready, and how long the demo product list takes to serve over loopback.

#include "catalog_server.h"
#include "image_painter.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace zelvo::catalog_server;

namespace {

// Forty characters; every products request sends it as a path segment.
std::string const token = "0123456789abcdef0123456789abcdef01234567";

// Port 0 lets bind choose a free port; request logging is off so it is not part of the timings.
ServerOptions bench_options(std::filesystem::path const& users)
{
    ServerOptions options;
    options.port = 0;
    options.api_token = token;
    options.users_file = users;
    options.signing_key_file = CATALOG_SERVER_DEFAULT_SIGNING_KEY;
    options.app_version = "0.3.13";
    options.log_requests = false;
    return options;
}

std::filesystem::path empty_users_file()
{
    // Every call overwrites the same temporary file with an empty JSON list.
    auto path = std::filesystem::temp_directory_path() / "catalog-server-bench-users.json";
    std::ofstream(path) << "[]";
    return path;
}

}

static void BM_GenerateProduct(benchmark::State& state)
{
    CatalogGenerator generator(demo_companies()[0], default_seed, "http://127.0.0.1:8787");
    std::size_t index = 0;
    // Indices cycle through 0 to 99999 so the timing covers many different products.
    for (auto _ : state)
        benchmark::DoNotOptimize(generator.product(index++ % 100000));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_GenerateProduct);

static void BM_ProductsAnswer(benchmark::State& state)
{
    CatalogGenerator generator(demo_companies()[0], default_seed, "http://127.0.0.1:8787");
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        generator.write_products_answer(out, static_cast<std::size_t>(state.range(0)));
        bytes = out.str().size();
    }
    // bytes is the size of the last answer; each iteration writes the same count, so it stands for
    // every iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}
// Answers for 2000 and 20000 products.
BENCHMARK(BM_ProductsAnswer)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

static void BM_DrawProductImage(benchmark::State& state)
{
    // The argument is the ImageFormat value cast back here; content_type names the format in the
    // label.
    auto format = static_cast<ImageFormat>(state.range(0));
    CatalogGenerator generator(demo_companies()[0], default_seed, "http://127.0.0.1:8787");
    int product = first_product_id;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto spec = generator.product_image(product++, 1, 2000);
        // Product ids cycle over the first 2000, matching the count passed to product_image, so
        // with picture 1 spec is never empty.
        if (product >= first_product_id + 2000)
            product = first_product_id;
        bytes = draw_product_image(*spec, format).size();
    }
    state.counters["file_KB"] = static_cast<double>(bytes) / 1024;
    state.SetLabel(std::string(content_type(format)));
}
BENCHMARK(BM_DrawProductImage)
    ->Arg(static_cast<int>(ImageFormat::Png))
    ->Arg(static_cast<int>(ImageFormat::Jpeg))
    ->Arg(static_cast<int>(ImageFormat::Webp))
    ->Unit(benchmark::kMillisecond);

// From nothing to a listening socket (the demo users, hashed in the background, excluded).
static void BM_ServerReady(benchmark::State& state)
{
    auto users = empty_users_file();
    for (auto _ : state) {
        // Each iteration builds, binds and stops a server, with a fixed five iterations.
        CatalogServer server(bench_options(users));
        benchmark::DoNotOptimize(server.bind());
        server.stop();
    }
}
BENCHMARK(BM_ServerReady)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_ServeDemoProducts(benchmark::State& state)
{
    CatalogServer server(bench_options(empty_users_file()));
    int port = server.bind();
    // run blocks, so it gets its own thread; stop must come before join for that thread to end.
    std::thread runner([&] { server.run(); });
    httplib::Client client("127.0.0.1", port);
    // A 60 second read timeout leaves room for a large products answer.
    client.set_read_timeout(60);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto result = client.Get("/api/products/" + token + "?company=rodaforte");
        if (!result || result->status != 200) {
            // A failed request ends the loop and marks the benchmark as errored instead of timing
            // failures.
            state.SkipWithError("products request failed");
            break;
        }
        bytes = result->body.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    server.stop();
    runner.join();
}
BENCHMARK(BM_ServeDemoProducts)->Unit(benchmark::kMillisecond);
