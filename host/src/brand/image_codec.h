#pragma once

// Decoding the company icon's source image (PNG, BMP, ICO) into 8-bit RGBA, and writing ICO
// files. PNG and BMP go through stb_image; ICO is read and written here.

#include "common/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::brand {

struct RgbaImage {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    std::vector<std::uint8_t> pixels; // rows top to bottom, 4 bytes per pixel, not premultiplied
};

enum class ImageFormat {
    Png,
    Bmp,
    Ico,
};

// Decoded images above this many bytes of RGBA are refused rather than allocated.
inline constexpr std::uint64_t kMaxDecodedBytes = 512ull * 1024 * 1024;

// By the file name's extension, ignoring letter case; nothing for other formats.
std::optional<ImageFormat> image_format_for(std::filesystem::path const& path);

// Decodes `bytes` as that format only (a PNG named .bmp does not decode). Errors are the
// decoder's text.
Result<RgbaImage> decode_image(std::string_view bytes, ImageFormat format);

// Reads an ICO file and decodes its largest image (the deeper one on a tie). Images may be
// PNG data or bitmaps of 1, 4, 8, 24 or 32 bits with their transparency mask.
Result<RgbaImage> decode_ico(std::string_view bytes);

// An ICO file holding each image as an uncompressed 32-bit bitmap with its mask. Sizes must be
// 1 to 256 pixels. (Bitmaps rather than PNG data, since GTK's ICO loader refuses PNG entries.)
std::string encode_ico(std::vector<RgbaImage> const& images);

} // namespace zelvo::brand
