// The icon decoders on arbitrary bytes: the first byte picks PNG, BMP or ICO. A decoded image
// must be consistent, scale without trouble and survive an ICO round trip.

#include "brand/image_codec.h"
#include "brand/lanczos.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 1)
        return 0;
    using zelvo::brand::ImageFormat;
    ImageFormat const formats[] = { ImageFormat::Png, ImageFormat::Bmp, ImageFormat::Ico };
    ImageFormat const format = formats[data[0] % 3];
    std::string_view bytes(reinterpret_cast<char const*>(data + 1), size - 1);

    auto image = zelvo::brand::decode_image(bytes, format);
    if (!image)
        return 0;
    if (image->width == 0 || image->height == 0 || image->pixels.size() != std::size_t(image->width) * image->height * 4)
        __builtin_trap();
    if (std::uint64_t(image->width) * image->height > 1u << 20)
        return 0; // keep runs fast; large images only cost time

    auto scaled = zelvo::brand::resize_lanczos3(*image, 16, 16);
    if (scaled.pixels.size() != 16 * 16 * 4)
        __builtin_trap();
    if (image->width <= 256 && image->height <= 256) {
        auto again = zelvo::brand::decode_ico(zelvo::brand::encode_ico({ *image }));
        if (!again || again->pixels != image->pixels) {
            // Fully transparent pixels keep their colour in the bitmap, so they must match too.
            __builtin_trap();
        }
    }
    return 0;
}
