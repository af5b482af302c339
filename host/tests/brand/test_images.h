#pragma once

// Small image files for the icon tests, written in the test rather than kept as fixtures.

#include "brand/image_codec.h"

#include <array>
#include <cstdint>
#include <string>

namespace zelvo::testing {

using Rgba = std::array<std::uint8_t, 4>;

brand::RgbaImage filled_image(std::uint32_t width, std::uint32_t height, Rgba colour);
// Left half one colour, right half another.
brand::RgbaImage split_image(std::uint32_t width, std::uint32_t height, Rgba left, Rgba right);
Rgba pixel_at(brand::RgbaImage const& image, std::uint32_t x, std::uint32_t y);

std::string png_bytes(brand::RgbaImage const& image);
std::string bmp_bytes(brand::RgbaImage const& image);
// A 1-bit greyscale PNG of any size, all white, stored without compression; large sizes stay
// cheap to write (4100 × 700 is about 360 KB).
std::string white_bilevel_png(std::uint32_t width, std::uint32_t height);
// A PNG that ends after its header: it tells its size and holds no pixels.
std::string png_header_only(std::uint32_t width, std::uint32_t height);

} // namespace zelvo::testing
