// The company ICO from a 1024 × 1024 PNG: decoding, seven Lanczos-3 scalings and writing.

#include "brand/company_icon.h"
#include "brand/image_codec.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <cmath>

using namespace zelvo;

namespace {

// A logo-like picture: a soft disc on a transparent background, with a gradient.
std::string source_png(std::uint32_t side)
{
    // Pixels are RGBA at 4 bytes each, with rows packed without padding, so the stride given to
    // the PNG writer below is side * 4.
    std::vector<std::uint8_t> pixels(std::size_t(side) * side * 4);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            double dx = x - side / 2.0, dy = y - side / 2.0;
            // r is the distance from the centre, scaled so that 1.0 is the edge of the inscribed
            // circle: with side 1024, pixel (512, 0) gives r = 1.0.
            double r = std::sqrt(dx * dx + dy * dy) / (side / 2.0);
            auto* p = &pixels[(std::size_t(y) * side + x) * 4];
            // Red ramps from left to right and green from top to bottom: at x = 512 of 1024, 255 *
            // 512 / 1024 = 127.
            p[0] = static_cast<std::uint8_t>(255 * x / side);
            p[1] = static_cast<std::uint8_t>(255 * y / side);
            p[2] = 160;
            // The disc is opaque for r < 0.9 and fades linearly over the last tenth (r = 0.95
            // gives 255 * 0.05 * 10 ≈ 127). Outside it the pixels are fully transparent, so the
            // scaler meets partial alpha at the rim.
            p[3] = r < 0.9 ? 255 : r < 1.0 ? static_cast<std::uint8_t>(255 * (1.0 - r) * 10) : 0;
        }
    }
    std::string out;
    // The writer delivers the encoded bytes in chunks through this callback, and each chunk is
    // appended to out through the context pointer.
    stbi_write_png_to_func([](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), std::size_t(size)); },
        &out, int(side), int(side), 4, pixels.data(), int(side * 4));
    return out;
}

void BM_IcoFromPng(benchmark::State& state)
{
    // The PNG is built once, before the loop, so only decoding and ICO creation are timed.
    std::string const png = source_png(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        auto image = brand::decode_image(png, brand::ImageFormat::Png);
        if (!image)
            state.SkipWithError("decode failed");
        auto ico = brand::make_company_ico(*image);
        benchmark::DoNotOptimize(ico);
    }
}
BENCHMARK(BM_IcoFromPng)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_IcoScalingOnly(benchmark::State& state)
{
    // Decoding happens outside the loop here, so the gap to BM_IcoFromPng is the cost of the
    // decode.
    auto image = brand::decode_image(source_png(1024), brand::ImageFormat::Png);
    for (auto _ : state) {
        auto ico = brand::make_company_ico(*image);
        benchmark::DoNotOptimize(ico);
    }
}
BENCHMARK(BM_IcoScalingOnly)->Unit(benchmark::kMillisecond);

void BM_IcoFromHugeSource(benchmark::State& state)
{
    // A uniform 10000 × 10000 image is built directly, with no decode: 10000 * 10000 * 4 =
    // 400,000,000 bytes. Its cost is why the registration below runs a single iteration.
    brand::RgbaImage image { 10000, 10000, std::vector<std::uint8_t>(std::size_t(10000) * 10000 * 4, 200) };
    for (auto _ : state) {
        auto ico = brand::make_company_ico(image);
        benchmark::DoNotOptimize(ico);
    }
}
BENCHMARK(BM_IcoFromHugeSource)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
