/*
 * Scales RGBA images with a separable Lanczos-3 filter and shrinks them by block averaging.
 * resize_lanczos3 asks compute_taps for one list of source indices and weights per output column
 * and per output row. It filters each source row horizontally into a float buffer with
 * premultiplied colour, filters that buffer vertically, and turns the result back into
 * straight-alpha bytes. reduce_by_box averages whole blocks in integer arithmetic and also weights
 * colour by alpha.
 */
#include "brand/lanczos.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelvo::brand {

namespace {

constexpr double kRadius = 3.0;
constexpr double kPi = 3.14159265358979323846;

// Normalised sinc; x = 0 is handled apart because sin(a) / a is 0/0 there and its limit is 1.
double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    double const a = kPi * x;
    return std::sin(a) / a;
}

// Zero outside the open range -3 to 3. The kernel goes negative between 1 and 2, so filtered
// samples can fall outside 0 to 255.
double lanczos3(double x)
{
    if (x <= -kRadius || x >= kRadius)
        return 0.0;
    return sinc(x) * sinc(x / kRadius);
}

// The taps of one output sample: source indices [first, first + weights.size()).
struct Taps {
    std::uint32_t first { 0 };
    std::vector<float> weights;
};

// Pixel centres at i + 0.5. When shrinking, the kernel is widened by the scale so every source
// pixel contributes; taps outside the image are dropped and the rest renormalised.
std::vector<Taps> compute_taps(std::uint32_t source_size, std::uint32_t target_size)
{
    // Shrinking 256 to 16 gives scale 16 and support 48: output 0 is centred on 8.0, covers source
    // pixels 0 to 56 after clipping, and weighs pixel j by lanczos3((j + 0.5 - 8) / 16). Enlarging
    // 16 to 32 gives filter_scale 1 and support 3.
    double const scale = double(source_size) / double(target_size);
    double const filter_scale = std::max(scale, 1.0);
    double const support = kRadius * filter_scale;
    std::vector<Taps> all(target_size);
    for (std::uint32_t i = 0; i < target_size; ++i) {
        double const centre = (i + 0.5) * scale;
        auto first = static_cast<std::int64_t>(std::floor(centre - support));
        auto last = static_cast<std::int64_t>(std::ceil(centre + support));
        // Clipped to the image, so taps.first plus the weight count never passes source_size.
        first = std::max<std::int64_t>(first, 0);
        last = std::min<std::int64_t>(last, std::int64_t(source_size) - 1);
        Taps taps;
        taps.first = static_cast<std::uint32_t>(first);
        double sum = 0.0;
        std::vector<double> weights;
        for (std::int64_t j = first; j <= last; ++j) {
            double const w = lanczos3((double(j) + 0.5 - centre) / filter_scale);
            weights.push_back(w);
            sum += w;
        }
        // Trim zero weights at both ends so the loops below stay short.
        std::size_t begin = 0, end = weights.size();
        while (begin < end && weights[begin] == 0.0)
            ++begin;
        while (end > begin && weights[end - 1] == 0.0)
            --end;
        if (begin == end || sum <= 1e-9) { // not for a non-empty source, but never divide by zero
            // The fallback samples the single pixel under the centre.
            taps.first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t(centre), 0, source_size - 1));
            taps.weights = { 1.0f };
        } else {
            // first skips the trimmed leading zeros. Dividing by sum (unchanged by the trimmed
            // zeros) makes the kept weights add to 1, so a flat colour stays flat even at edges
            // where taps were dropped.
            taps.first += static_cast<std::uint32_t>(begin);
            for (std::size_t k = begin; k < end; ++k)
                taps.weights.push_back(static_cast<float>(weights[k] / sum));
        }
        all[i] = std::move(taps);
    }
    return all;
}

// The clamp comes first because negative lobes can push sums below 0 or above 255; the value is
// then rounded to nearest.
std::uint8_t to_byte(float value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

} // namespace

RgbaImage resize_lanczos3(RgbaImage const& source, std::uint32_t width, std::uint32_t height)
{
    std::uint32_t const sw = source.width, sh = source.height;
    auto const columns = compute_taps(sw, width);
    auto const rows = compute_taps(sh, height);

    // Horizontal pass: each source row, premultiplied, into `width` samples.
    std::vector<float> horizontal(std::size_t(width) * sh * 4);
    // line holds one source row premultiplied, colour times alpha / 255 with alpha kept 0 to 255:
    // (200, 0, 0, 128) becomes about (100.4, 0, 0, 128).
    std::vector<float> line(std::size_t(sw) * 4);
    for (std::uint32_t y = 0; y < sh; ++y) {
        std::uint8_t const* src = &source.pixels[std::size_t(y) * sw * 4];
        for (std::uint32_t x = 0; x < sw; ++x) {
            float const alpha = src[x * 4 + 3] / 255.0f;
            line[x * 4 + 0] = src[x * 4 + 0] * alpha;
            line[x * 4 + 1] = src[x * 4 + 1] * alpha;
            line[x * 4 + 2] = src[x * 4 + 2] * alpha;
            line[x * 4 + 3] = src[x * 4 + 3];
        }
        float* out = &horizontal[std::size_t(y) * width * 4];
        for (std::uint32_t x = 0; x < width; ++x) {
            auto const& taps = columns[x];
            float acc[4] = { 0, 0, 0, 0 };
            float const* in = &line[std::size_t(taps.first) * 4];
            for (std::size_t k = 0; k < taps.weights.size(); ++k, in += 4) {
                float const w = taps.weights[k];
                acc[0] += w * in[0];
                acc[1] += w * in[1];
                acc[2] += w * in[2];
                acc[3] += w * in[3];
            }
            std::copy(acc, acc + 4, out + std::size_t(x) * 4);
        }
    }

    // Vertical pass, then back to straight alpha.
    RgbaImage result;
    result.width = width;
    result.height = height;
    result.pixels.resize(std::size_t(width) * height * 4);
    std::vector<float> acc(std::size_t(width) * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        auto const& taps = rows[y];
        for (std::size_t k = 0; k < taps.weights.size(); ++k) {
            float const w = taps.weights[k];
            // Row taps index rows of the horizontal buffer, which has one row per source row and
            // width samples per row.
            float const* in = &horizontal[std::size_t(taps.first + k) * width * 4];
            for (std::size_t i = 0; i < acc.size(); ++i)
                acc[i] += w * in[i];
        }
        std::uint8_t* out = &result.pixels[std::size_t(y) * width * 4];
        for (std::uint32_t x = 0; x < width; ++x) {
            float const* px = &acc[std::size_t(x) * 4];
            std::uint8_t const alpha = to_byte(px[3]);
            out[x * 4 + 3] = alpha;
            // A pixel whose alpha rounds to 0 gets black colour, since its premultiplied colour
            // carries nothing to recover.
            if (alpha == 0) {
                out[x * 4 + 0] = out[x * 4 + 1] = out[x * 4 + 2] = 0;
                continue;
            }
            // Divides back by alpha: 100.4 × 255 / 128 ≈ 200 recovers the red of the example
            // above. The clamp keeps the divisor positive.
            float const unpremultiply = 255.0f / std::clamp(px[3], 1e-3f, 255.0f);
            out[x * 4 + 0] = to_byte(px[0] * unpremultiply);
            out[x * 4 + 1] = to_byte(px[1] * unpremultiply);
            out[x * 4 + 2] = to_byte(px[2] * unpremultiply);
        }
    }
    return result;
}

RgbaImage reduce_by_box(RgbaImage const& source, std::uint32_t factor_x, std::uint32_t factor_y)
{
    // A factor of 0 is treated as 1, which also keeps the divisions below from dividing by zero.
    factor_x = std::max<std::uint32_t>(factor_x, 1);
    factor_y = std::max<std::uint32_t>(factor_y, 1);
    // Rounded up so partial blocks at the right and bottom still get a pixel: 1000 columns by 3
    // give 334, the last from one column.
    std::uint32_t const width = (source.width + factor_x - 1) / factor_x;
    std::uint32_t const height = (source.height + factor_y - 1) / factor_y;
    RgbaImage result;
    result.width = width;
    result.height = height;
    result.pixels.resize(std::size_t(width) * height * 4);
    std::vector<std::uint64_t> sums(std::size_t(width) * 4);
    std::vector<std::uint32_t> counts(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        std::uint32_t const y_end = std::min(source.height, (y + 1) * factor_y);
        for (std::uint32_t sy = y * factor_y; sy < y_end; ++sy) {
            std::uint8_t const* src = &source.pixels[std::size_t(sy) * source.width * 4];
            for (std::uint32_t sx = 0; sx < source.width; ++sx) {
                std::uint32_t const x = sx / factor_x;
                std::uint32_t const alpha = src[sx * 4 + 3];
                // Premultiplied sums, as in the filter.
                sums[x * 4 + 0] += src[sx * 4 + 0] * alpha;
                sums[x * 4 + 1] += src[sx * 4 + 1] * alpha;
                sums[x * 4 + 2] += src[sx * 4 + 2] * alpha;
                sums[x * 4 + 3] += alpha;
                ++counts[x];
            }
        }
        std::uint8_t* out = &result.pixels[std::size_t(y) * width * 4];
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint64_t const alpha_sum = sums[x * 4 + 3];
            // Alpha is the block mean over all its pixels, rounded to nearest. Colour is divided
            // by the alpha sum, so transparent pixels add nothing: (255, 0, 0, 255) and (0, 0,
            // 255, 0) give (255, 0, 0, 128).
            out[x * 4 + 3] = static_cast<std::uint8_t>((alpha_sum + counts[x] / 2) / counts[x]);
            for (int c = 0; c < 3; ++c)
                out[x * 4 + c] = alpha_sum ? static_cast<std::uint8_t>((sums[x * 4 + c] + alpha_sum / 2) / alpha_sum) : 0;
        }
    }
    return result;
}

} // namespace zelvo::brand
