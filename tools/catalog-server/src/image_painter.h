#pragma once

// Draws the demo pictures (product photos, logos, icon, cover, PDF layout) and encodes them
// as PNG, JPEG or WebP. Pure functions of their inputs: the same spec gives the same bytes.

#include "catalog_generator.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zelvo::catalog_server {

enum class ImageFormat { Png, Jpeg, Webp };

std::optional<ImageFormat> image_format_from_extension(std::string_view extension);
std::string_view content_type(ImageFormat format);

struct Canvas {
    int width = 0;
    int height = 0;
    int channels = 3; // 3: RGB, 4: RGBA
    std::vector<std::uint8_t> pixels;
};

// Throws std::runtime_error with the encoder's complaint when encoding fails.
std::vector<std::uint8_t> encode_image(Canvas const& canvas, ImageFormat format);

std::vector<std::uint8_t> draw_product_image(ProductImageSpec const& spec, ImageFormat format);

enum class CompanyAsset { Logo, LogoDark, Icon, Cover, PdfLayout };

std::optional<CompanyAsset> company_asset_from_name(std::string_view file_name);
std::vector<std::uint8_t> draw_company_asset(CompanyProfile const& company, CompanyAsset asset, ImageFormat format);

}
