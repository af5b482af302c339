/*
 * Builds images for the brand tests in memory. It makes solid and two-colour RGBA images, looks up
 * pixels, and encodes PNG and BMP through stb_image_write. It also hand-builds two PNGs: one that
 * ends after its header, and a large white 1-bit one made of stored deflate blocks, so no
 * compressor is needed. Both hand-built files go through put_chunk, which frames each chunk with
 * its length and a CRC-32 over type and data.
 */
#include "brand/test_images.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace zelvo::testing {

namespace {

// stb calls this for each piece of encoded output; the context is the std::string being filled.
void append_to_string(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<char const*>(data), static_cast<std::size_t>(size));
}

// Bitwise CRC-32 as PNG uses it. 0u - (crc & 1) is all ones when the low bit is set, so the
// polynomial is XORed in only then.
std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void put_be32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length covers the data alone, while the CRC covers type plus data.
void put_chunk(std::string& out, std::string_view type, std::string_view data)
{
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type) + std::string(data);
    out += typed;
    put_be32(out, crc32(typed));
}

} // namespace

brand::RgbaImage filled_image(std::uint32_t width, std::uint32_t height, Rgba colour)
{
    return split_image(width, height, colour, colour);
}

brand::RgbaImage split_image(std::uint32_t width, std::uint32_t height, Rgba left, Rgba right)
{
    brand::RgbaImage image { width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4) };
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Columns below width / 2 take the left colour. Width 5 gives columns 0–1 left and 2–4
            // right, and width 1 is entirely right.
            Rgba const& c = x < width / 2 ? left : right;
            std::copy(c.begin(), c.end(), &image.pixels[(std::size_t(y) * width + x) * 4]);
        }
    }
    return image;
}

Rgba pixel_at(brand::RgbaImage const& image, std::uint32_t x, std::uint32_t y)
{
    auto const* p = &image.pixels[(std::size_t(y) * image.width + x) * 4];
    return { p[0], p[1], p[2], p[3] };
}

std::string png_bytes(brand::RgbaImage const& image)
{
    std::string out;
    // Four channels with a row stride of width × 4 bytes.
    stbi_write_png_to_func(append_to_string, &out, int(image.width), int(image.height), 4, image.pixels.data(), int(image.width * 4));
    return out;
}

std::string bmp_bytes(brand::RgbaImage const& image)
{
    std::string out;
    stbi_write_bmp_to_func(append_to_string, &out, int(image.width), int(image.height), 4, image.pixels.data());
    return out;
}

std::string png_header_only(std::uint32_t width, std::uint32_t height)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_be32(header, width);
    put_be32(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5); // 1 bit, greyscale, deflate, filter 0, no interlace
    put_chunk(png, "IHDR", header);
    return png;
}

std::string white_bilevel_png(std::uint32_t width, std::uint32_t height)
{
    std::string png = png_header_only(width, height);

    // Each row is one filter byte plus the width packed eight pixels per byte, so width 4100 gives
    // 1 + 513 = 514 bytes.
    std::size_t const row = 1 + (width + 7) / 8;
    std::string raw;
    raw.reserve(row * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back('\0'); // no filter
        raw.append(row - 1, '\xFF');
    }
    // zlib stream of stored deflate blocks.
    std::string zlib("\x78\x01", 2);
    // A stored block holds at most 65535 bytes. The raw.empty() test still emits one final empty
    // block when there is no data.
    for (std::size_t at = 0; at < raw.size() || raw.empty(); at += 65535) {
        std::size_t const length = std::min<std::size_t>(65535, raw.size() - at);
        bool const last = at + length >= raw.size();
        zlib.push_back(last ? '\x01' : '\x00');
        zlib.push_back(static_cast<char>(length & 0xFF));
        zlib.push_back(static_cast<char>(length >> 8));
        // Each stored block's length is followed by its one's complement, as deflate requires.
        zlib.push_back(static_cast<char>(~length & 0xFF));
        zlib.push_back(static_cast<char>((~length >> 8) & 0xFF));
        zlib.append(raw, at, length);
        if (last)
            break;
    }
    // Adler-32 over the uncompressed bytes ends the zlib stream and is written big-endian.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(zlib, (b << 16) | a);
    // IDAT chunks of at most 1 MiB.
    for (std::size_t at = 0; at < zlib.size(); at += 1 << 20)
        put_chunk(png, "IDAT", std::string_view(zlib).substr(at, 1 << 20));
    // IEND carries no data, only its length, type and CRC.
    put_chunk(png, "IEND", "");
    return png;
}

} // namespace zelvo::testing
