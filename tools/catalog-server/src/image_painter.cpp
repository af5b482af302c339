/*
 * Renders demo pictures with a small software rasterizer, then encodes them through
 * stb_image_write or libwebp. Painter owns one Canvas and draws with anti-aliased signed-distance
 * fills, gradients and a built-in 5x7 bitmap font. Every drawing call goes through blend, which
 * clips to the canvas and composites over RGB or RGBA pixels. draw_product_image seeds an Rng from
 * the spec and draws the background, the part shape and the label in that order.
 * draw_company_asset builds logos, icon, cover and PDF layout from the company colour and its
 * first brand name. encode_image is the one path to bytes and throws when an encoder reports
 * failure.
 */
#include "image_painter.h"

#include "random.h"

#include <webp/encode.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace zelvo::catalog_server {

namespace {

// Colour channels are floats on a 0 to 255 scale, so blends and shading mix without rounding until
// blend writes the byte.
struct Rgb {
    float r, g, b;
};

// Linear interpolation: t 0 gives a, t 1 gives b, t 0.5 gives the midpoint. t is not clamped.
Rgb mix(Rgb a, Rgb b, float t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

// HSV to RGB, with hue in degrees and saturation and value in 0 to 1, scaled to 0 to 255. Example:
// hue 120, s 1, v 1 gives h 2, c 1, x 0 and sector 2, which is (0, 255, 0). Callers pass hues from
// 0 to 359.
Rgb from_hsv(float hue, float saturation, float value)
{
    float h = std::fmod(hue, 360.0f) / 60.0f;
    float c = value * saturation;
    float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
    float m = value - c;
    Rgb rgb { 0, 0, 0 };
    switch (static_cast<int>(h)) {
    case 0: rgb = { c, x, 0 }; break;
    case 1: rgb = { x, c, 0 }; break;
    case 2: rgb = { 0, c, x }; break;
    case 3: rgb = { 0, x, c }; break;
    case 4: rgb = { x, 0, c }; break;
    default: rgb = { c, 0, x }; break;
    }
    return { (rgb.r + m) * 255, (rgb.g + m) * 255, (rgb.b + m) * 255 };
}

// Reads "#rgb" or "#rrggbb", with the hash optional. The three-digit form repeats each digit, so f
// becomes 15 × 17 = 255. Non-hex characters count as 0, and any other length gives dark grey (40,
// 40, 40).
Rgb parse_colour(std::string_view text)
{
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return 0;
    };
    if (text.size() == 3)
        return { hex(text[0]) * 17.0f, hex(text[1]) * 17.0f, hex(text[2]) * 17.0f };
    if (text.size() == 6)
        return { hex(text[0]) * 16.0f + hex(text[1]), hex(text[2]) * 16.0f + hex(text[3]), hex(text[4]) * 16.0f + hex(text[5]) };
    return { 40, 40, 40 };
}

// Drawing surface in which every primitive ends in blend. blend does the bounds check, so callers
// may draw shapes that lie partly off the canvas.
class Painter {
public:
    Painter(int width, int height, int channels)
    {
        m_canvas.width = width;
        m_canvas.height = height;
        m_canvas.channels = channels;
        // Pixels start at zero: black for 3 channels, fully transparent for 4. The alpha logos and
        // icon keep this as their background.
        m_canvas.pixels.assign(static_cast<std::size_t>(width) * height * channels, 0);
    }

    Canvas const& canvas() const { return m_canvas; }

    // Blends `colour` into one pixel with `alpha` coverage (0 to 1).
    void blend(int x, int y, Rgb colour, float alpha)
    {
        // Off-canvas pixels and zero coverage are skipped, so text, which loops over its own
        // cells, needs no clipping.
        if (x < 0 || y < 0 || x >= m_canvas.width || y >= m_canvas.height || alpha <= 0)
            return;
        alpha = std::min(alpha, 1.0f);
        auto* p = &m_canvas.pixels[(static_cast<std::size_t>(y) * m_canvas.width + x) * m_canvas.channels];
        float channels[3] = { colour.r, colour.g, colour.b };
        // RGBA uses source-over compositing with straight alpha: out_alpha = a + d(1 − a), and
        // each colour is weighted by its alpha. Example: half coverage of (255, 0, 0) over a
        // transparent pixel gives out_alpha 0.5 and stores (255, 0, 0) with alpha 128, not a
        // darkened red.
        if (m_canvas.channels == 4) {
            float dst_alpha = p[3] / 255.0f;
            float out_alpha = alpha + dst_alpha * (1 - alpha);
            for (int i = 0; i < 3; ++i) {
                float dst = p[i];
                float value = out_alpha > 0 ? (channels[i] * alpha + dst * dst_alpha * (1 - alpha)) / out_alpha : 0;
                p[i] = static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
            }
            p[3] = static_cast<std::uint8_t>(std::clamp(out_alpha * 255 + 0.5f, 0.0f, 255.0f));
            return;
        }
        // An RGB pixel has no stored alpha, so coverage is a plain lerp toward the colour. Adding
        // 0.5 before the cast rounds to the nearest value.
        for (int i = 0; i < 3; ++i) {
            float value = p[i] + (channels[i] - p[i]) * alpha;
            p[i] = static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
        }
    }

    void vertical_gradient(Rgb top, Rgb bottom)
    {
        for (int y = 0; y < m_canvas.height; ++y) {
            // max(1, …) avoids a division by zero on a one-row canvas. The last row gets exactly
            // bottom.
            Rgb row = mix(top, bottom, static_cast<float>(y) / std::max(1, m_canvas.height - 1));
            for (int x = 0; x < m_canvas.width; ++x)
                blend(x, y, row, 1);
        }
    }

    // Fills where `distance` (negative inside) says, with a one-pixel soft edge and a light
    // diagonal shading so the shapes look turned rather than flat.
    template<typename Distance>
    void fill(int x0, int y0, int x1, int y1, Rgb colour, Distance distance, float shading = 0.35f)
    {
        // Clamps the box to the canvas, then samples each pixel centre. Coverage 0.5 − d makes the
        // ramp: d −0.5 is full, 0 is half, and 0.5 or more is skipped.
        x0 = std::max(0, x0), y0 = std::max(0, y0);
        x1 = std::min(m_canvas.width - 1, x1), y1 = std::min(m_canvas.height - 1, y1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                float d = distance(x + 0.5f, y + 0.5f);
                float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (coverage <= 0)
                    continue;
                // t runs from 0 at the clamped box's top-left to 1 at its bottom-right, blending a
                // lightened colour into a darkened one. With shading 0 both ends equal colour, so
                // the shape is flat.
                float t = (static_cast<float>(x - x0) / std::max(1, x1 - x0) + static_cast<float>(y - y0) / std::max(1, y1 - y0)) / 2;
                Rgb shaded = mix(mix(colour, { 255, 255, 255 }, shading * 0.6f), mix(colour, { 0, 0, 0 }, shading), t);
                blend(x, y, shaded, coverage);
            }
        }
    }

    // The box is padded one pixel beyond the radius so the soft edge is not cut off. The distance
    // is the distance from the centre minus the radius.
    void circle(float cx, float cy, float radius, Rgb colour, float shading = 0.35f)
    {
        fill(static_cast<int>(cx - radius - 1), static_cast<int>(cy - radius - 1), static_cast<int>(cx + radius + 1),
            static_cast<int>(cy + radius + 1), colour,
            [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; }, shading);
    }

    // Signed distance to a box with rounded corners. hx and hy are the half sizes shrunk by
    // radius; the result is the distance to that inner box minus radius. Radius 0 gives square
    // corners, as in the PDF bands.
    void rounded_rect(float x0, float y0, float x1, float y1, float radius, Rgb colour, float shading = 0.35f)
    {
        float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
        fill(static_cast<int>(x0 - 1), static_cast<int>(y0 - 1), static_cast<int>(x1 + 1), static_cast<int>(y1 + 1), colour,
            [=](float x, float y) {
                float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
                return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
            },
            shading);
    }

    void text(std::string_view label, int x, int y, int scale, Rgb colour);
    // Each glyph takes 5 columns plus a 1-column gap, all times scale, minus the trailing gap:
    // "AB" at scale 4 is 2×6×4 − 4 = 44 pixels. It counts bytes, which matches how far text
    // advances per character.
    static int text_width(std::string_view label, int scale) { return static_cast<int>(label.size()) * 6 * scale - scale; }

private:
    Canvas m_canvas;
};

// 5x7 bitmap glyphs, enough for codes and brand names.
struct Glyph {
    char c;
    std::array<char const*, 7> rows;
};

// Rows read top to bottom, and '#' marks an inked cell. The table holds only digits, capitals and
// - / . !
Glyph const glyphs[] = {
    { '0', { ".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###." } },
    { '1', { "..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###." } },
    { '2', { ".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####" } },
    { '3', { "####.", "....#", "....#", ".###.", "....#", "....#", "####." } },
    { '4', { "...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#." } },
    { '5', { "#####", "#....", "####.", "....#", "....#", "#...#", ".###." } },
    { '6', { ".###.", "#....", "#....", "####.", "#...#", "#...#", ".###." } },
    { '7', { "#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..." } },
    { '8', { ".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###." } },
    { '9', { ".###.", "#...#", "#...#", ".####", "....#", "....#", ".###." } },
    { 'A', { ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#" } },
    { 'B', { "####.", "#...#", "#...#", "####.", "#...#", "#...#", "####." } },
    { 'C', { ".###.", "#...#", "#....", "#....", "#....", "#...#", ".###." } },
    { 'D', { "####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####." } },
    { 'E', { "#####", "#....", "#....", "####.", "#....", "#....", "#####" } },
    { 'F', { "#####", "#....", "#....", "####.", "#....", "#....", "#...." } },
    { 'G', { ".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####" } },
    { 'H', { "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#" } },
    { 'I', { ".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###." } },
    { 'J', { "..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.." } },
    { 'K', { "#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#" } },
    { 'L', { "#....", "#....", "#....", "#....", "#....", "#....", "#####" } },
    { 'M', { "#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#" } },
    { 'N', { "#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#" } },
    { 'O', { ".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###." } },
    { 'P', { "####.", "#...#", "#...#", "####.", "#....", "#....", "#...." } },
    { 'Q', { ".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#" } },
    { 'R', { "####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#" } },
    { 'S', { ".####", "#....", "#....", ".###.", "....#", "....#", "####." } },
    { 'T', { "#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.." } },
    { 'U', { "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###." } },
    { 'V', { "#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.." } },
    { 'W', { "#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#." } },
    { 'X', { "#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#" } },
    { 'Y', { "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.." } },
    { 'Z', { "#####", "....#", "...#.", "..#..", ".#...", "#....", "#####" } },
    { '-', { ".....", ".....", ".....", "#####", ".....", ".....", "....." } },
    { '/', { "....#", "....#", "...#.", "..#..", ".#...", "#....", "#...." } },
    { '.', { ".....", ".....", ".....", ".....", ".....", ".##..", ".##.." } },
    { '!', { "..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.." } },
};

// Lowercase letters fold to the capitals in the table. A character with no glyph draws nothing but
// still advances, so spaces come out blank. Each inked cell becomes a scale×scale square at full
// opacity, without anti-aliasing.
void Painter::text(std::string_view label, int x, int y, int scale, Rgb colour)
{
    for (char raw : label) {
        char c = raw >= 'a' && raw <= 'z' ? static_cast<char>(raw - 'a' + 'A') : raw;
        for (auto const& glyph : glyphs) {
            if (glyph.c != c)
                continue;
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (glyph.rows[row][col] != '#')
                        continue;
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            blend(x + col * scale + dx, y + row * scale + dy, colour, 1);
                }
            }
        }
        x += 6 * scale;
    }
}

// stb_image_write callback that appends each chunk the encoder emits to the std::vector passed as
// context.
void write_to_vector(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Places the shape around the picture's middle, a little above centre, shifted by rng.range(−20,
// 20) px across and rng.range(−10, 10) px down. size is 0.30 of the smaller side plus rng.range(0,
// 6) hundredths, so about 108 px or more on the 480×360 product picture.
void draw_part(Painter& painter, PartShape shape, Rng& rng, Rgb accent, int width, int height)
{
    float cx = width / 2.0f + rng.range(-20, 20), cy = height * 0.44f + rng.range(-10, 10);
    float size = std::min(width, height) * (0.30f + rng.range(0, 6) / 100.0f);
    Rgb steel { 150, 156, 164 }, dark { 52, 56, 62 };
    switch (shape) {
    case PartShape::Disc: {
        painter.circle(cx, cy, size, steel);
        painter.circle(cx, cy, size * 0.92f, mix(steel, { 255, 255, 255 }, 0.2f), 0.2f);
        painter.circle(cx, cy, size * 0.45f, accent);
        painter.circle(cx, cy, size * 0.16f, dark);
        // Each hole sits 0.3 size from the centre at its even share of the full turn, plus its own
        // offset of rng.range(0, 60) hundredths of a radian, so the spacing is only roughly even.
        int holes = rng.range(4, 6);
        for (int i = 0; i < holes; ++i) {
            float angle = 6.2831853f * i / holes + rng.range(0, 60) / 100.0f;
            painter.circle(cx + std::cos(angle) * size * 0.3f, cy + std::sin(angle) * size * 0.3f, size * 0.05f, dark, 0);
        }
        break;
    }
    case PartShape::Pad:
        painter.rounded_rect(cx - size * 1.3f, cy - size * 0.6f, cx + size * 1.3f, cy + size * 0.6f, size * 0.25f, steel);
        painter.rounded_rect(cx - size * 1.15f, cy - size * 0.45f, cx + size * 1.15f, cy + size * 0.5f, size * 0.3f, dark);
        painter.rounded_rect(cx - size * 0.2f, cy - size * 0.45f, cx + size * 0.2f, cy + size * 0.5f, 2, accent, 0.1f);
        break;
    case PartShape::Cylinder: {
        float s = size * 0.75f; // tall: keep the rod inside the frame
        painter.rounded_rect(cx - s * 0.35f, cy - s * 1.1f, cx + s * 0.35f, cy + s * 1.1f, s * 0.3f, accent);
        painter.rounded_rect(cx - s * 0.12f, cy - s * 1.45f, cx + s * 0.12f, cy - s * 1.0f, 4, steel);
        painter.circle(cx, cy + s * 1.2f, s * 0.18f, steel);
        break;
    }
    case PartShape::Block:
        painter.rounded_rect(cx - size * 1.2f, cy - size * 0.8f, cx + size * 1.2f, cy + size * 0.8f, size * 0.08f, accent);
        // i runs from 1 to 7, which puts seven dark ribs at eighths of the body width and skips
        // both ends.
        for (int i = 1; i < 8; ++i) {
            float x = cx - size * 1.2f + size * 2.4f * i / 8;
            painter.rounded_rect(x - 1.5f, cy - size * 0.7f, x + 1.5f, cy + size * 0.7f, 1, mix(accent, { 0, 0, 0 }, 0.4f), 0);
        }
        break;
    case PartShape::Ring:
        // Circles are drawn largest first, and each smaller one covers the centre. That leaves an
        // accent band, a near-white gap, a steel band and a near-white hole.
        painter.circle(cx, cy, size, accent);
        painter.circle(cx, cy, size * 0.62f, { 245, 245, 245 }, 0);
        painter.circle(cx, cy, size * 0.55f, steel);
        painter.circle(cx, cy, size * 0.38f, { 245, 245, 245 }, 0);
        break;
    case PartShape::Bulb:
        painter.circle(cx, cy - size * 0.35f, size * 0.7f, mix(accent, { 255, 255, 255 }, 0.5f));
        painter.rounded_rect(cx - size * 0.3f, cy + size * 0.2f, cx + size * 0.3f, cy + size * 0.95f, 6, steel);
        painter.rounded_rect(cx - size * 0.15f, cy + size * 0.95f, cx + size * 0.15f, cy + size * 1.25f, 3, dark);
        break;
    }
}

}

// Extensions are case-sensitive and have no dot, so "PNG" or ".png" gives nullopt.
std::optional<ImageFormat> image_format_from_extension(std::string_view extension)
{
    if (extension == "png")
        return ImageFormat::Png;
    if (extension == "jpg" || extension == "jpeg")
        return ImageFormat::Jpeg;
    if (extension == "webp")
        return ImageFormat::Webp;
    return std::nullopt;
}

std::string_view content_type(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png: return "image/png";
    case ImageFormat::Jpeg: return "image/jpeg";
    case ImageFormat::Webp: return "image/webp";
    }
    // Reached only for a value outside the enum.
    return "application/octet-stream";
}

// Hands the canvas rows to the chosen encoder with a stride of width × channels. PNG and JPEG
// stream through write_to_vector, with JPEG quality 88; WebP is lossy at quality 82.
std::vector<std::uint8_t> encode_image(Canvas const& canvas, ImageFormat format)
{
    std::vector<std::uint8_t> out;
    int stride = canvas.width * canvas.channels;
    switch (format) {
    case ImageFormat::Png:
        if (!stbi_write_png_to_func(write_to_vector, &out, canvas.width, canvas.height, canvas.channels, canvas.pixels.data(), stride))
            throw std::runtime_error("stb_image_write: PNG encoding failed");
        return out;
    case ImageFormat::Jpeg:
        if (!stbi_write_jpg_to_func(write_to_vector, &out, canvas.width, canvas.height, canvas.channels, canvas.pixels.data(), 88))
            throw std::runtime_error("stb_image_write: JPEG encoding failed");
        return out;
    case ImageFormat::Webp: {
        std::uint8_t* data = nullptr;
        std::size_t size = canvas.channels == 4
            ? WebPEncodeRGBA(canvas.pixels.data(), canvas.width, canvas.height, stride, 82, &data)
            : WebPEncodeRGB(canvas.pixels.data(), canvas.width, canvas.height, stride, 82, &data);
        // libwebp allocates its own buffer. Taking ownership before the size check means WebPFree
        // runs on every path, including the throw.
        std::unique_ptr<std::uint8_t, decltype(&WebPFree)> owned(data, &WebPFree);
        if (size == 0)
            throw std::runtime_error("libwebp: WebP encoding failed");
        out.assign(data, data + size);
        return out;
    }
    }
    throw std::runtime_error("unknown image format");
}

// The background is a pale vertical tint of one random hue. The accent gets a second random hue,
// with saturation and value each 0.55 plus rng.range(0, 30) hundredths, so it stays mid-toned
// against the pale ground.
std::vector<std::uint8_t> draw_product_image(ProductImageSpec const& spec, ImageFormat format)
{
    Rng rng(spec.seed);
    constexpr int width = 480, height = 360;
    Painter painter(width, height, 3);
    float hue = static_cast<float>(rng.range(0, 359));
    painter.vertical_gradient(from_hsv(hue, 0.06f, 0.99f), from_hsv(hue, 0.14f, 0.90f));
    Rgb accent = from_hsv(static_cast<float>(rng.range(0, 359)), 0.55f + rng.range(0, 30) / 100.0f, 0.55f + rng.range(0, 30) / 100.0f);
    draw_part(painter, spec.shape, rng, accent, width, height);
    // The code under the part makes every product's picture distinct and easy to check by eye.
    int scale = Painter::text_width(spec.label, 4) <= width - 40 ? 4 : 3;
    painter.rounded_rect(16, height - 64, width - 16, height - 14, 10, { 255, 255, 255 }, 0);
    // Centred across the width and on the white band from y 296 to 346. The band's middle is 321 =
    // height − 39, and half the glyph height, 7 × scale / 2, is taken off it.
    painter.text(spec.label, (width - Painter::text_width(spec.label, scale)) / 2, height - 39 - 7 * scale / 2, scale, { 40, 44, 52 });
    return encode_image(painter.canvas(), format);
}

// Matches on the name before the last dot, so "logo.png" and "logo.webp" both give Logo. A name
// with no dot is taken whole, because rfind returns npos and substr then keeps everything. Stems
// are case-sensitive.
std::optional<CompanyAsset> company_asset_from_name(std::string_view file_name)
{
    auto stem = file_name.substr(0, file_name.rfind('.'));
    if (stem == "logo")
        return CompanyAsset::Logo;
    if (stem == "logo-dark")
        return CompanyAsset::LogoDark;
    if (stem == "icon")
        return CompanyAsset::Icon;
    if (stem == "capa")
        return CompanyAsset::Cover;
    if (stem == "layout-pdf")
        return CompanyAsset::PdfLayout;
    return std::nullopt;
}

std::vector<std::uint8_t> draw_company_asset(CompanyProfile const& company, CompanyAsset asset, ImageFormat format)
{
    Rgb colour = parse_colour(company.colour);
    std::string name = company.brands.front();
    // Initials are the first character of the first brand name plus the character after its first
    // space: "Alfa Beta" gives "AB", and a one-word name gives one letter.
    std::string initials;
    initials += name.front();
    if (auto space = name.find(' '); space != std::string::npos)
        initials += name[space + 1];
    // JPEG carries no alpha, so JPEG assets are drawn on 3 channels. Logos then get an explicit
    // white background (a one-colour gradient), because an RGB canvas starts black.
    bool alpha = format != ImageFormat::Jpeg;
    switch (asset) {
    case CompanyAsset::Logo:
    case CompanyAsset::LogoDark: {
        int scale = 6;
        // 150 px for the round badge, then the name, then a 30 px right margin.
        int width = 150 + Painter::text_width(name, scale) + 30;
        Painter painter(width, 160, alpha ? 4 : 3);
        if (!alpha)
            painter.vertical_gradient({ 255, 255, 255 }, { 255, 255, 255 });
        // LogoDark swaps to light ink and a dark inner disc, for use on dark backgrounds.
        Rgb ink = asset == CompanyAsset::Logo ? Rgb { 30, 32, 38 } : Rgb { 245, 246, 248 };
        painter.circle(80, 80, 62, colour);
        painter.circle(80, 80, 40, asset == CompanyAsset::Logo ? Rgb { 255, 255, 255 } : Rgb { 30, 32, 38 }, 0);
        // Initials at scale 5 are 35 px tall, so starting at 80 − 17 puts their middle on the
        // badge centre.
        painter.text(initials, 80 - Painter::text_width(initials, 5) / 2, 80 - 17, 5, colour);
        painter.text(name, 150, 80 - 7 * scale / 2, scale, ink);
        return encode_image(painter.canvas(), format);
    }
    case CompanyAsset::Icon: {
        Painter painter(256, 256, alpha ? 4 : 3);
        painter.rounded_rect(8, 8, 248, 248, 48, colour);
        // Glyphs at scale 16 are 112 px tall, so starting at 128 − 56 centres them vertically.
        painter.text(initials, 128 - Painter::text_width(initials, 16) / 2, 128 - 56, 16, { 255, 255, 255 });
        return encode_image(painter.canvas(), format);
    }
    case CompanyAsset::Cover: {
        Painter painter(1200, 400, 3);
        painter.vertical_gradient(mix(colour, { 255, 255, 255 }, 0.1f), mix(colour, { 0, 0, 0 }, 0.45f));
        // Six circles step right and shrink, each a little lighter. They are drawn largest first
        // so the smaller ones sit on top.
        for (int i = 0; i < 6; ++i)
            painter.circle(900.0f + i * 60, 200, 220.0f - i * 30, mix(colour, { 255, 255, 255 }, 0.08f * (i + 1)), 0.1f);
        painter.text(name, 80, 200 - 35, 10, { 255, 255, 255 });
        return encode_image(painter.canvas(), format);
    }
    case CompanyAsset::PdfLayout: {
        // 595×842 is A4 at 72 points per inch. The header and footer bands start at −10 and run
        // past the page, so their soft edges fall outside and the bands meet the page edges
        // squarely.
        Painter painter(595, 842, 3);
        painter.vertical_gradient({ 255, 255, 255 }, { 255, 255, 255 });
        painter.rounded_rect(-10, -10, 605, 90, 0, colour, 0.2f);
        painter.rounded_rect(-10, 800, 605, 852, 0, mix(colour, { 0, 0, 0 }, 0.3f), 0);
        painter.text(name, 30, 45 - 14, 4, { 255, 255, 255 });
        return encode_image(painter.canvas(), format);
    }
    }
    // Reached only for a value outside the enum.
    throw std::runtime_error("unknown company asset");
}

}
