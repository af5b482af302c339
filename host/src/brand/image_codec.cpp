/*
 * Turns PNG, BMP and ICO bytes into straight-alpha RGBA rows, and writes RGBA images back out as
 * an ICO file. decode_image checks the format's signature, then sends PNG and BMP to stb_image
 * through decode_with_stb and ICO to decode_ico. decode_ico picks one directory entry and hands
 * its data either to stb_image (embedded PNG) or to decode_icon_bitmap. Every decoder checks the
 * pixel count against kMaxDecodedBytes before it allocates. encode_ico runs the other way: it
 * builds each bitmap body first so the directory can record sizes and offsets.
 */
#include "brand/image_codec.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#if defined(__GNUC__)
#    pragma GCC diagnostic push
#    pragma GCC diagnostic ignored "-Wunused-function"
#    pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#    pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#    pragma GCC diagnostic pop
#endif

namespace zelvo::brand {

namespace {

constexpr std::string_view kPngSignature { "\x89PNG\r\n\x1a\n", 8 };

// Little-endian, as ICO and bitmap fields are; the caller must already have checked that the bytes
// from at onward exist.
std::uint16_t read_u16(std::string_view bytes, std::size_t at)
{
    auto b = [&](std::size_t k) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at + k])); };
    return static_cast<std::uint16_t>(b(0) | (b(1) << 8));
}

std::uint32_t read_u32(std::string_view bytes, std::size_t at)
{
    auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

// Little-endian writers matching read_u16 and read_u32, appending the low byte first.
void put_u16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put_u32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Each decoded pixel takes 4 bytes, so the cap is 134,217,728 pixels: 16384 × 8192 fits exactly
// and one more row does not. The sides are 64-bit so the product cannot overflow, and a zero side
// is refused.
bool fits_decoding_limit(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width * height <= kMaxDecodedBytes / 4;
}

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

Result<RgbaImage> decode_with_stb(std::string_view bytes)
{
    // stb_image takes the length as an int, so larger inputs are refused before the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return make_error("image too large");
    auto const* data = reinterpret_cast<stbi_uc const*>(bytes.data());
    int const length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Reads only the header first, so an image beyond the limit is refused before stb_image
    // allocates its pixels.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return make_error(stbi_failure_reason() ? stbi_failure_reason() : "corrupt image");
    if (!fits_decoding_limit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return make_error("image too large");
    // The last argument forces four channels, so grey, RGB and palette sources all come back as
    // RGBA; the unique_ptr returns the buffer to stb_image on every exit.
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
    if (!pixels)
        return make_error(stbi_failure_reason() ? stbi_failure_reason() : "corrupt image");
    RgbaImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height) * 4);
    return image;
}

// A device-independent bitmap as ICO files hold it: a BITMAPINFOHEADER whose height counts the
// colour rows and the mask rows, the palette, the colour rows, then the 1-bit mask (1 = clear).
Result<RgbaImage> decode_icon_bitmap(std::string_view dib)
{
    // 40 bytes is the BITMAPINFOHEADER read below; a longer header_size is accepted, and the
    // palette then starts right after it.
    if (dib.size() < 40)
        return make_error("truncated ICO bitmap header");
    std::uint32_t const header_size = read_u32(dib, 0);
    auto const raw_width = static_cast<std::int32_t>(read_u32(dib, 4));
    auto const raw_height = static_cast<std::int32_t>(read_u32(dib, 8));
    std::uint16_t const bit_count = read_u16(dib, 14);
    std::uint32_t const compression = read_u32(dib, 16);
    std::uint32_t const colours_used = read_u32(dib, 32);
    if (header_size < 40 || header_size > dib.size())
        return make_error("invalid ICO bitmap header");
    if (compression != 0)
        return make_error("unsupported ICO bitmap compression");
    if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32)
        return make_error("unsupported ICO bitmap depth");
    // A negative height means rows stored top to bottom; zero height and INT32_MIN are refused.
    if (raw_width <= 0 || raw_height == 0 || raw_height == INT32_MIN)
        return make_error("invalid ICO bitmap size");
    bool const top_down = raw_height < 0;
    std::uint64_t const width = static_cast<std::uint64_t>(raw_width);
    // Halved because the stored height counts colour and mask rows together, so a 32-pixel icon
    // stores 64.
    std::uint64_t const height = static_cast<std::uint64_t>(top_down ? -std::int64_t(raw_height) : raw_height) / 2;
    if (!fits_decoding_limit(width, height))
        return make_error("invalid ICO bitmap size");

    std::uint64_t palette_size = 0;
    // Only depths of 8 bits or fewer carry a palette. colours_used of 0 means the full 2^bit_count
    // entries, and more than that is refused.
    if (bit_count <= 8) {
        std::uint64_t const max_colours = 1ull << bit_count;
        std::uint64_t const colours = colours_used ? colours_used : max_colours;
        if (colours > max_colours)
            return make_error("invalid ICO palette");
        palette_size = colours;
    }
    std::uint64_t const palette_at = header_size;
    // Rows are padded to 4 bytes. At 24 bits a 5-pixel row is (120 + 31) / 32 × 4 = 16 bytes, and
    // its mask row is (5 + 31) / 32 × 4 = 4 bytes.
    std::uint64_t const colour_stride = (width * bit_count + 31) / 32 * 4;
    std::uint64_t const colour_at = palette_at + palette_size * 4;
    std::uint64_t const mask_stride = (width + 31) / 32 * 4;
    std::uint64_t const mask_at = colour_at + colour_stride * height;
    // The colour rows must be complete, but the mask may be missing or short. In that case
    // has_mask is false and no pixel counts as masked.
    if (mask_at > dib.size())
        return make_error("truncated ICO bitmap");
    bool const has_mask = mask_at + mask_stride * height <= dib.size();

    RgbaImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    // Zero-filled, so a palette index beyond palette_size leaves that pixel's colour black.
    image.pixels.assign(width * height * 4, 0);

    auto byte_at = [&](std::uint64_t offset) { return static_cast<unsigned char>(dib[offset]); };
    bool any_alpha = false;
    for (std::uint64_t y = 0; y < height; ++y) {
        // Bottom-up bitmaps store the last image row first, so output row y reads stored row
        // height - 1 - y.
        std::uint64_t const row = top_down ? y : height - 1 - y;
        std::uint64_t const colour_row = colour_at + row * colour_stride;
        std::uint64_t const mask_row = mask_at + row * mask_stride;
        for (std::uint64_t x = 0; x < width; ++x) {
            std::uint8_t* px = &image.pixels[(y * width + x) * 4];
            // Mask bits run from the high bit: pixel 0 is bit 7 of the row's first byte.
            bool const masked = has_mask && ((byte_at(mask_row + x / 8) >> (7 - x % 8)) & 1);
            if (bit_count <= 8) {
                std::uint64_t const bit = x * bit_count;
                // Packed indices also start at the high bits. At 4 bits, pixel 2 is the high
                // nibble of byte 1 (shift 8 - 4 - 0 = 4) and pixel 3 its low nibble (shift 0).
                unsigned const index = (byte_at(colour_row + bit / 8) >> (8 - bit_count - bit % 8)) & ((1u << bit_count) - 1);
                if (index < palette_size) {
                    std::uint64_t const entry = palette_at + index * 4;
                    // Palette entries and pixels are stored blue, green, red, so the bytes are
                    // swapped into RGBA order.
                    px[0] = byte_at(entry + 2);
                    px[1] = byte_at(entry + 1);
                    px[2] = byte_at(entry);
                }
                px[3] = masked ? 0 : 255;
            } else {
                std::uint64_t const at = colour_row + x * (bit_count / 8);
                px[0] = byte_at(at + 2);
                px[1] = byte_at(at + 1);
                px[2] = byte_at(at);
                if (bit_count == 32) {
                    px[3] = byte_at(at + 3);
                    any_alpha = any_alpha || px[3] != 0;
                } else {
                    px[3] = masked ? 0 : 255;
                }
            }
        }
    }
    // Old 32-bit icons leave the alpha bytes at zero and rely on the mask alone.
    if (bit_count == 32 && !any_alpha) {
        for (std::uint64_t y = 0; y < height; ++y) {
            std::uint64_t const row = top_down ? y : height - 1 - y;
            for (std::uint64_t x = 0; x < width; ++x) {
                bool const masked = has_mask && ((byte_at(mask_at + row * mask_stride + x / 8) >> (7 - x % 8)) & 1);
                image.pixels[(y * width + x) * 4 + 3] = masked ? 0 : 255;
            }
        }
    }
    return image;
}

} // namespace

std::optional<ImageFormat> image_format_for(std::filesystem::path const& path)
{
    std::string extension = path.extension().string();
    // Only ASCII letters are lowered, so .PNG and .Png both match .png.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (extension == ".png")
        return ImageFormat::Png;
    if (extension == ".bmp")
        return ImageFormat::Bmp;
    if (extension == ".ico")
        return ImageFormat::Ico;
    return std::nullopt;
}

Result<RgbaImage> decode_image(std::string_view bytes, ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        // The signature checks tie the decoder to the format the extension named; without them
        // stb_image would decode PNG and BMP data under either name.
        if (bytes.substr(0, kPngSignature.size()) != kPngSignature)
            return make_error("not a PNG image");
        return decode_with_stb(bytes);
    case ImageFormat::Bmp:
        if (bytes.substr(0, 2) != "BM")
            return make_error("not a BMP image");
        return decode_with_stb(bytes);
    case ImageFormat::Ico:
        return decode_ico(bytes);
    }
    // Reached only for an ImageFormat value outside the three enumerators.
    return make_error("unknown image format");
}

Result<RgbaImage> decode_ico(std::string_view bytes)
{
    // Header: reserved word 0, type 1 or 2, then the entry count; both types share the directory
    // layout read here.
    if (bytes.size() < 6 || read_u16(bytes, 0) != 0 || (read_u16(bytes, 2) != 1 && read_u16(bytes, 2) != 2))
        return make_error("not an ICO file");
    std::size_t const count = read_u16(bytes, 4);
    // Each directory entry is 16 bytes after the 6-byte header; with count at least 1, the loop
    // below always sets best.
    if (count == 0 || 6 + count * 16 > bytes.size())
        return make_error("truncated ICO directory");

    std::optional<std::size_t> best;
    std::uint64_t best_area = 0;
    std::uint16_t best_depth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t const entry = 6 + i * 16;
        // A width or height byte of 0 stands for 256 pixels.
        std::uint64_t const width = static_cast<unsigned char>(bytes[entry]) ? static_cast<unsigned char>(bytes[entry]) : 256;
        std::uint64_t const height = static_cast<unsigned char>(bytes[entry + 1]) ? static_cast<unsigned char>(bytes[entry + 1]) : 256;
        std::uint16_t const depth = read_u16(bytes, entry + 6);
        std::uint64_t const size = read_u32(bytes, entry + 8);
        std::uint64_t const offset = read_u32(bytes, entry + 12);
        // Every entry is checked, not only the chosen one, so a single entry pointing past the end
        // fails the whole file.
        if (size == 0 || offset + size > bytes.size())
            return make_error("ICO image outside the file");
        // Larger area wins and greater depth breaks a tie; on a full tie the earlier entry stays.
        // Of 32×32 at 32 bits and 48×48 at 8 bits, the 48×48 entry is taken.
        if (!best || width * height > best_area || (width * height == best_area && depth > best_depth)) {
            best = i;
            best_area = width * height;
            best_depth = depth;
        }
    }
    std::size_t const entry = 6 + *best * 16;
    auto const data = bytes.substr(read_u32(bytes, entry + 12), read_u32(bytes, entry + 8));
    // An entry may hold a whole PNG file instead of a bitmap; its signature, not the directory,
    // decides which decoder runs.
    if (data.substr(0, kPngSignature.size()) == kPngSignature)
        return decode_with_stb(data);
    return decode_icon_bitmap(data);
}

std::string encode_ico(std::vector<RgbaImage> const& images)
{
    std::string out;
    put_u16(out, 0);
    put_u16(out, 1); // icon
    put_u16(out, static_cast<std::uint16_t>(images.size()));

    std::vector<std::string> bodies;
    bodies.reserve(images.size());
    // Bodies are built first because each directory entry needs its body's size and a running
    // offset.
    for (auto const& image : images) {
        std::uint32_t const w = image.width, h = image.height;
        std::uint32_t const mask_stride = (w + 31) / 32 * 4;
        std::string body;
        body.reserve(40 + std::size_t(w) * h * 4 + std::size_t(mask_stride) * h);
        put_u32(body, 40);
        put_u32(body, w);
        // Height is doubled because the colour rows are followed by the same number of mask rows,
        // the layout decode_icon_bitmap reads.
        put_u32(body, h * 2);
        put_u16(body, 1);  // planes
        put_u16(body, 32); // bits per pixel
        put_u32(body, 0);  // no compression
        put_u32(body, w * h * 4 + mask_stride * h);
        put_u32(body, 0);
        put_u32(body, 0);
        put_u32(body, 0);
        put_u32(body, 0);
        // Rows are written bottom-up, last image row first, each pixel as blue, green, red, alpha;
        // 32-bit rows need no padding.
        for (std::uint32_t row = h; row-- > 0;) {
            std::uint8_t const* px = &image.pixels[std::size_t(row) * w * 4];
            for (std::uint32_t x = 0; x < w; ++x, px += 4) {
                body.push_back(static_cast<char>(px[2]));
                body.push_back(static_cast<char>(px[1]));
                body.push_back(static_cast<char>(px[0]));
                body.push_back(static_cast<char>(px[3]));
            }
        }
        // The mask marks fully transparent pixels (alpha 0), so readers that ignore alpha still
        // show them clear. Bits run from the high bit: pixel 9 sets 0x40 of byte 1.
        for (std::uint32_t row = h; row-- > 0;) {
            std::string mask(mask_stride, '\0');
            for (std::uint32_t x = 0; x < w; ++x) {
                if (image.pixels[(std::size_t(row) * w + x) * 4 + 3] == 0)
                    mask[x / 8] = static_cast<char>(static_cast<unsigned char>(mask[x / 8]) | (0x80u >> (x % 8)));
            }
            body += mask;
        }
        bodies.push_back(std::move(body));
    }

    // Image data starts after the 6-byte header and one 16-byte entry per image, which is 118
    // bytes for seven images.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        auto const& image = images[i];
        // A 256-pixel side is written as 0, the format's code for 256.
        out.push_back(static_cast<char>(image.width >= 256 ? 0 : image.width));
        out.push_back(static_cast<char>(image.height >= 256 ? 0 : image.height));
        out.push_back(0); // no palette
        out.push_back(0);
        put_u16(out, 1);
        put_u16(out, 32);
        put_u32(out, static_cast<std::uint32_t>(bodies[i].size()));
        put_u32(out, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (auto const& body : bodies)
        out += body;
    return out;
}

} // namespace zelvo::brand
