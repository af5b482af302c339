// 2,000 product images through download_cache_file, 8 at a time as the page's workers call it,
// from a loopback server into a fresh cache folder.

#include "cache/file_cache.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

using namespace zelvo;
namespace fs = std::filesystem;

namespace {

constexpr int kImages = 2000;
constexpr int kConcurrent = 8;

void BM_DownloadImages(benchmark::State& state)
{
    // range(0) is the byte size of each served image, 30 KiB or 300 KiB per the registration.
    std::size_t const image_size = static_cast<std::size_t>(state.range(0));
    std::string image(image_size, '\0');
    // The fixed seed makes the image bytes the same on every run.
    std::mt19937 random(7);
    for (auto& byte : image)
        byte = static_cast<char>(random());

    httplib::Server server;
    // Every matching URL gets the same body. The number only makes each URL, and so each cache
    // entry, distinct.
    server.Get(R"(/images/(\d+)\.webp)", [&](auto const&, auto& res) { res.set_content(image, "image/webp"); });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    // Waiting until the server runs keeps the first worker request from meeting a port that does
    // not listen yet.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The folder suffix comes from the same generator, drawn after the image bytes.
    fs::path root = fs::temp_directory_path() / ("zelvo-bench-downloads-" + std::to_string(random()));
    std::atomic<int> failures { 0 };
    for (auto _ : state) {
        // Removing the folder happens untimed, so each iteration downloads into an empty cache,
        // and next restarts at 0.
        state.PauseTiming();
        fs::remove_all(root);
        std::atomic<int> next { 0 };
        state.ResumeTiming();
        std::vector<std::thread> workers;
        for (int w = 0; w < kConcurrent; ++w) {
            workers.emplace_back([&] {
                // next++ is atomic, so each index from 0 to 1999 goes to exactly one worker. A
                // worker stops once its index reaches kImages.
                for (int i = next++; i < kImages; i = next++) {
                    auto url = "http://127.0.0.1:" + std::to_string(port) + "/images/" + std::to_string(i) + ".webp";
                    auto relative = "products/12/" + std::to_string(i) + "/main.webp";
                    if (!cache::download_cache_file(root, url, relative, std::chrono::seconds(30)))
                        ++failures;
                }
            });
        }
        for (auto& worker : workers)
            worker.join();
    }
    // failures counts over all iterations, so one failed download in any round marks the row.
    if (failures)
        state.SkipWithError("some downloads failed");
    // The rate counter divides the total image count by the time: 3 iterations give 6000 images.
    state.counters["images/s"] = benchmark::Counter(double(kImages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kImages * std::int64_t(image_size));

    server.stop();
    listener.join();
    fs::remove_all(root);
}
BENCHMARK(BM_DownloadImages)->Arg(30 * 1024)->Arg(300 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
