#pragma once

// Image scaling for the company icon: a separable Lanczos filter of radius 3.

#include "brand/image_codec.h"

#include <cstdint>

namespace zelvo::brand {

// Scales the whole image to exactly width × height (no aspect ratio kept). Colours are
// filtered premultiplied by alpha, so transparent pixels never bleed their colour into the
// edges. Width and height must be at least 1.
RgbaImage resize_lanczos3(RgbaImage const& source, std::uint32_t width, std::uint32_t height);

// Averages blocks of factor_x × factor_y pixels (partial blocks at the edges are averaged over
// what they hold). Used to bring very large sources near the icon sizes before filtering.
RgbaImage reduce_by_box(RgbaImage const& source, std::uint32_t factor_x, std::uint32_t factor_y);

} // namespace zelvo::brand
