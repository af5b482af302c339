/*
 * Tests the company-icon pipeline. It covers decoding PNG, BMP and ICO sources under a size limit,
 * Lanczos and box resizing, and make_company_ico's seven-size ICO. It also covers
 * refresh_company_icon, which writes the ICO and display name into the install folder, sets the
 * window icon and asks for a shortcut refresh. Images come from the test_images helpers rather
 * than fixture files. An ICO is checked by splitting it into one-entry files and decoding each,
 * because decode_ico on a whole file yields a single image. FakeWindow and a recording callback
 * capture what refresh_company_icon sends outward.
 */
#include "brand/company_icon.h"
#include "brand/image_codec.h"
#include "brand/lanczos.h"
#include "brand/test_images.h"
#include "support/test_folder.h"

#include "platform/desktop_shell.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zelvo;
using namespace zelvo::testing;
namespace fs = std::filesystem;

namespace {

Rgba const kRed { 255, 0, 0, 255 };
Rgba const kBlue { 0, 0, 255, 255 };
Rgba const kClear { 0, 0, 0, 0 };

// Records every path given to set_icon_from_file and always reports success; the other window
// calls do nothing.
class FakeWindow : public platform::MainWindow {
public:
    std::string label() const override { return "main"; }
    void set_title(std::string const&) override { }
    Result<void> set_icon_from_file(fs::path const& path) override
    {
        icons.push_back(path);
        return {};
    }
    void show() override { }
    platform::WindowGeometry geometry() const override { return {}; }
    void apply_geometry(platform::WindowGeometry const&) override { }

    std::vector<fs::path> icons;
};

// Entry sizes from the ICO directory, and every image decoded through a one-entry ICO.
std::vector<brand::RgbaImage> ico_images(std::string const& ico)
{
    // The image count is the little-endian 16-bit value at bytes 4 and 5 of the file.
    std::vector<brand::RgbaImage> images;
    std::size_t const count = static_cast<unsigned char>(ico[4]) | (static_cast<unsigned char>(ico[5]) << 8);
    for (std::size_t i = 0; i < count; ++i) {
        // Builds a header with a count of 1, followed by only entry i's 16-byte directory record.
        std::string single = ico.substr(0, 4) + std::string("\x01\x00", 2) + ico.substr(6 + i * 16, 16);
        // The entry's data will sit right after those 6 + 16 = 22 bytes, so 22 becomes its new
        // offset.
        auto offset = static_cast<std::uint32_t>(single.size());
        std::string directory_offset { char(offset & 0xFF), char(offset >> 8), 0, 0 };
        // The offset field lies 12 bytes into the record, and the record starts after the 6-byte
        // header.
        single.replace(6 + 12, 4, directory_offset);
        std::uint32_t at = 0, size = 0;
        // Within a record, the data length sits at byte 8 and the data offset at byte 12, each 4
        // bytes.
        std::memcpy(&size, &ico[6 + i * 16 + 8], 4);
        std::memcpy(&at, &ico[6 + i * 16 + 12], 4);
        single += ico.substr(at, size);
        auto decoded = brand::decode_ico(single);
        EXPECT_TRUE(decoded) << decoded.message();
        // A failed decode is reported through EXPECT and skipped, so the returned count reveals
        // it.
        if (decoded)
            images.push_back(*decoded);
    }
    return images;
}

TEST(CompanyIco, SevenStretchedSquaresFromA300By100Source)
{
    // The source is red for x below 150 and blue from 150 on. The ICO should hold squares of 16 to
    // 256 in that order.
    auto ico = brand::make_company_ico(split_image(300, 100, kRed, kBlue));
    auto images = ico_images(ico);
    ASSERT_EQ(images.size(), 7u);
    std::uint32_t const sizes[] = { 16, 24, 32, 48, 64, 128, 256 };
    for (std::size_t i = 0; i < images.size(); ++i) {
        auto const& image = images[i];
        EXPECT_EQ(image.width, sizes[i]);
        EXPECT_EQ(image.height, sizes[i]);
        // Stretched, not letterboxed: every row is red on the left edge and blue on the right.
        for (std::uint32_t y : { 0u, sizes[i] / 2, sizes[i] - 1 }) {
            EXPECT_EQ(pixel_at(image, 0, y), kRed) << sizes[i];
            EXPECT_EQ(pixel_at(image, sizes[i] - 1, y), kBlue) << sizes[i];
        }
    }
    // The largest image is what a reader of the whole file picks.
    auto whole = brand::decode_ico(ico);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, 256u);
}

TEST(CompanyIco, TinyAndHugeSourcesStillMakeEveryImage)
{
    struct Case {
        char const* name;
        brand::RgbaImage source;
        Rgba expected;
    };
    // Sides beyond 2048 are first averaged down by uneven whole factors (here 3 × 1 and 1 × 3);
    // a source far larger takes the same road at a cost this test need not pay.
    auto wide = brand::decode_image(white_bilevel_png(4100, 700), brand::ImageFormat::Png);
    ASSERT_TRUE(wide) << wide.message();
    // A 1 × 1 source is enlarged to every size and a 1 × 500 one is stretched from a single
    // column. Both long sources exceed 2048 on one side. Each image is checked at its top-left
    // corner and bottom-middle pixel.
    Case const cases[] = {
        { "1x1", filled_image(1, 1, { 10, 200, 30, 255 }), { 10, 200, 30, 255 } },
        { "1x500", filled_image(1, 500, kBlue), kBlue },
        { "4100x700", std::move(*wide), { 255, 255, 255, 255 } },
        { "700x4100", filled_image(700, 4100, kBlue), kBlue },
    };
    for (auto const& c : cases) {
        auto images = ico_images(brand::make_company_ico(c.source));
        ASSERT_EQ(images.size(), 7u) << c.name;
        for (auto const& image : images) {
            EXPECT_EQ(pixel_at(image, 0, 0), c.expected) << c.name << " " << image.width;
            EXPECT_EQ(pixel_at(image, image.width / 2, image.height - 1), c.expected) << c.name << " " << image.width;
        }
    }
}

TEST(ImageDecoding, SizesUpToTheLimitAreTakenLargerOnesRefusedBeforeDecoding)
{
    // 8192 × 16384 pixels of four bytes are exactly the limit. The files hold no pixels, so
    // one within the limit gets as far as the decoder's own complaint, and nothing is allocated.
    static_assert(8192ull * 16384 * 4 == brand::kMaxDecodedBytes);
    struct Case {
        std::uint32_t width, height;
        bool refused_for_size;
    };
    // The swapped pairs show the limit is on total bytes, not on either side. 8193 × 16384 × 4 is
    // one column's worth over the limit.
    Case const cases[] = {
        { 8192, 16384, false },
        { 16384, 8192, false },
        { 8193, 16384, true },
        { 16385, 8192, true },
    };
    for (auto const& c : cases) {
        auto decoded = brand::decode_image(png_header_only(c.width, c.height), brand::ImageFormat::Png);
        ASSERT_FALSE(decoded) << c.width << "x" << c.height;
        // Within the limit the decoder still fails because no pixels follow, but with a different
        // message.
        EXPECT_EQ(decoded.message() == "image too large", c.refused_for_size) << c.width << "x" << c.height << ": " << decoded.message();
    }
}

TEST(Lanczos, TransparentNeighboursDoNotDarkenColours)
{
    // Transparent pixels are black with alpha 0; unpremultiplied filtering would pull the
    // opaque red towards black along the edge.
    auto scaled = brand::resize_lanczos3(split_image(64, 64, kRed, kClear), 16, 16);
    for (std::uint32_t x = 0; x < 16; ++x) {
        auto p = pixel_at(scaled, x, 8);
        // Pixels that are almost fully transparent are left out of the red check; green and blue
        // are still checked on every pixel.
        if (p[3] > 8) {
            EXPECT_GE(p[0], 250) << x;
        }
        EXPECT_EQ(p[1], 0) << x;
        EXPECT_EQ(p[2], 0) << x;
    }
    // Far from the edge the result stays fully opaque on the left and fully clear on the right.
    EXPECT_EQ(pixel_at(scaled, 0, 8)[3], 255);
    EXPECT_EQ(pixel_at(scaled, 15, 8)[3], 0);
}

TEST(Lanczos, BoxReductionAveragesWholeAndPartialBlocks)
{
    // One row of three opaque pixels: black, (200,100,50) and (10,20,30).
    brand::RgbaImage image { 3, 1, { 0, 0, 0, 255, 200, 100, 50, 255, 10, 20, 30, 255 } };
    // Reducing by 2 × 1 gives ceil(3 / 2) = 2 columns. The first averages black with (200,100,50)
    // to (100,50,25). The second holds only the last pixel, averaged over the one pixel it has.
    auto reduced = brand::reduce_by_box(image, 2, 1);
    ASSERT_EQ(reduced.width, 2u);
    EXPECT_EQ(pixel_at(reduced, 0, 0), (Rgba { 100, 50, 25, 255 }));
    EXPECT_EQ(pixel_at(reduced, 1, 0), (Rgba { 10, 20, 30, 255 }));
}

TEST(ImageDecoding, FormatFollowsTheExtensionAndBadFilesFail)
{
    // The same 8 × 4 red/blue image in three containers, so every decode must give identical
    // pixels.
    auto const png = png_bytes(split_image(8, 4, kRed, kBlue));
    auto const bmp = bmp_bytes(split_image(8, 4, kRed, kBlue));
    auto const ico = brand::encode_ico({ split_image(8, 4, kRed, kBlue) });
    struct Case {
        char const* name;
        std::string bytes;
        brand::ImageFormat format;
        bool decodes;
    };
    // The format comes from the caller, not from the bytes, so PNG bytes labelled Bmp fail.
    Case const cases[] = {
        { "png", png, brand::ImageFormat::Png, true },
        { "bmp", bmp, brand::ImageFormat::Bmp, true },
        { "ico", ico, brand::ImageFormat::Ico, true },
        { "png named bmp", png, brand::ImageFormat::Bmp, false },
        { "bmp named png", bmp, brand::ImageFormat::Png, false },
        { "truncated png", png.substr(0, png.size() / 2), brand::ImageFormat::Png, false },
        { "png signature only", png.substr(0, 8), brand::ImageFormat::Png, false },
        { "truncated bmp", bmp.substr(0, 40), brand::ImageFormat::Bmp, false },
        { "truncated ico", ico.substr(0, ico.size() - 20), brand::ImageFormat::Ico, false },
        { "empty", "", brand::ImageFormat::Png, false },
        { "jpeg named png", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), brand::ImageFormat::Png, false },
    };
    for (auto const& c : cases) {
        auto decoded = brand::decode_image(c.bytes, c.format);
        EXPECT_EQ(bool(decoded), c.decodes) << c.name;
        if (decoded) {
            EXPECT_EQ(decoded->width, 8u) << c.name;
            // The bottom-left pixel is red and the top-right blue, which also proves rows come out
            // top first even from BMP's bottom-up storage.
            EXPECT_EQ(pixel_at(*decoded, 0, 3), kRed) << c.name;
            EXPECT_EQ(pixel_at(*decoded, 7, 0), kBlue) << c.name;
        } else {
            EXPECT_FALSE(decoded.message().empty()) << c.name;
        }
    }
    // The extension is matched regardless of case; webp, jpg and a missing extension give no
    // format.
    EXPECT_EQ(brand::image_format_for("a/icon.PNG"), brand::ImageFormat::Png);
    EXPECT_EQ(brand::image_format_for("icon.webp"), std::nullopt);
    EXPECT_EQ(brand::image_format_for("icon.jpg"), std::nullopt);
    EXPECT_EQ(brand::image_format_for("icon"), std::nullopt);
}

TEST(ImageDecoding, IcoFilesFromOtherWritersDecode)
{
    // A 2 × 2 bitmap entry with a 1-bit palette (black, white) and a mask clearing one pixel.
    std::string dib;
    // Little-endian writers appending to the DIB being built.
    auto u32 = [&](std::uint32_t v) { for (int s = 0; s < 32; s += 8) dib.push_back(char((v >> s) & 0xFF)); };
    auto u16 = [&](std::uint16_t v) { dib.push_back(char(v & 0xFF)); dib.push_back(char(v >> 8)); };
    // The height is written as 4 for a 2-row image because an ICO bitmap's height counts colour
    // and mask rows together.
    u32(40); u32(2); u32(4); u16(1); u16(1); u32(0); u32(0); u32(0); u32(0); u32(2); u32(0);
    u32(0x00000000); u32(0x00FFFFFF);           // palette: black, white
    u32(0x00000040); u32(0x00000080);           // colour rows, bottom up: 01, then 10
    u32(0x00000000); u32(0x00000040);           // mask rows, bottom up: 00, then 01
    std::string small = std::string("\0\0\1\0\1\0", 6);
    small += std::string { 2, 2, 2, 0, 1, 0, 1, 0 };
    std::uint32_t const size = static_cast<std::uint32_t>(dib.size());
    // The entry's data starts at 22, right after the 6-byte header and one 16-byte record.
    small += std::string { char(size), 0, 0, 0, 22, 0, 0, 0 };
    small += dib;
    auto decoded = brand::decode_ico(small);
    ASSERT_TRUE(decoded) << decoded.message();
    ASSERT_EQ(decoded->width, 2u);
    ASSERT_EQ(decoded->height, 2u);
    EXPECT_EQ(pixel_at(*decoded, 0, 0), (Rgba { 255, 255, 255, 255 })); // top row: bits 1,0
    EXPECT_EQ(pixel_at(*decoded, 1, 0), (Rgba { 0, 0, 0, 0 }));         // cleared by the mask
    EXPECT_EQ(pixel_at(*decoded, 0, 1), (Rgba { 0, 0, 0, 255 }));       // bottom row: bits 0,1
    EXPECT_EQ(pixel_at(*decoded, 1, 1), (Rgba { 255, 255, 255, 255 }));

    // Two entries: the bitmap above and a 3 × 3 PNG; the larger one is decoded.
    auto png = png_bytes(filled_image(3, 3, kBlue));
    std::string two = std::string("\0\0\1\0\2\0", 6);
    // Two records take 6 + 2 × 16 = 38 bytes; the bitmap data follows, and then the PNG.
    std::uint32_t const first_at = 6 + 32;
    std::uint32_t const second_at = first_at + size;
    // Builds a 16-byte record with the side as both width and height, followed by the
    // little-endian length and offset.
    auto entry = [](std::uint8_t side, std::uint32_t length, std::uint32_t at) {
        std::string e { char(side), char(side), 0, 0, 1, 0, 32, 0 };
        for (std::uint32_t v : { length, at })
            for (int s = 0; s < 32; s += 8)
                e.push_back(char((v >> s) & 0xFF));
        return e;
    };
    two += entry(2, size, first_at) + entry(3, static_cast<std::uint32_t>(png.size()), second_at) + dib + png;
    // The 3 × 3 PNG entry is picked over the 2 × 2 bitmap, which also shows PNG-compressed entries
    // are decoded.
    auto best = brand::decode_ico(two);
    ASSERT_TRUE(best) << best.message();
    EXPECT_EQ(best->width, 3u);
    EXPECT_EQ(pixel_at(*best, 1, 1), kBlue);
}

class RefreshCompanyIcon : public ::testing::Test {
protected:
    // The install folder, the fake window, the binary name, and a callback that stores each
    // shortcut refresh request.
    brand::CompanyIconTargets targets()
    {
        return { m_folder / "install", &m_window, "ZelvoDesktop",
            [this](platform::ShortcutRefresh request) { m_refreshes.push_back(request); } };
    }
    fs::path install(std::string_view name) const { return m_folder / "install" / name; }
    // Writes the bytes under sources and returns that path for use as the icon path.
    fs::path source(std::string_view name, std::string const& bytes) const
    {
        fs::path path = m_folder / "sources" / name;
        write_file(path, bytes);
        return path;
    }

    TestFolder m_folder;
    FakeWindow m_window;
    std::vector<platform::ShortcutRefresh> m_refreshes;
};

TEST_F(RefreshCompanyIcon, GeneratesOnceAndKeepsTheFirstIco)
{
    fs::create_directories(m_folder / "install");
    auto red = source("icon.png", png_bytes(split_image(300, 100, kRed, kBlue)));
    // The display name is trimmed of surrounding spaces and the newline before it is written and
    // passed on.
    brand::refresh_company_icon(red.string(), std::string("  Roda Forte Autopeças \n"), targets());

    auto first = read_file(install("company-icon.ico"));
    ASSERT_TRUE(first);
    EXPECT_EQ(ico_images(*first).size(), 7u);
    EXPECT_EQ(read_file(install("company-display-name.txt")), "Roda Forte Autopeças");
    ASSERT_EQ(m_window.icons.size(), 1u);
    EXPECT_EQ(m_window.icons[0], install("company-icon.ico"));
    ASSERT_EQ(m_refreshes.size(), 1u);
    EXPECT_EQ(m_refreshes[0].install_dir, m_folder / "install");
    EXPECT_EQ(m_refreshes[0].binary_name, "ZelvoDesktop");
    EXPECT_EQ(m_refreshes[0].display_name, "Roda Forte Autopeças");

    auto blue = source("other.bmp", bmp_bytes(filled_image(64, 64, kBlue)));
    // A second call with another source and no name keeps the first ICO and the name file. It
    // still sets the window icon again and sends a refresh with an empty display name.
    brand::refresh_company_icon(blue.string(), std::nullopt, targets());
    EXPECT_EQ(read_file(install("company-icon.ico")), first);
    EXPECT_EQ(read_file(install("company-display-name.txt")), "Roda Forte Autopeças");
    EXPECT_EQ(m_window.icons.size(), 2u);
    ASSERT_EQ(m_refreshes.size(), 2u);
    EXPECT_EQ(m_refreshes[1].display_name, "");
}

TEST_F(RefreshCompanyIcon, UnusableSourcesYieldNoIcoButTheRestStillHappens)
{
    auto png = png_bytes(filled_image(32, 32, kRed));
    struct Case {
        char const* name;
        std::string path;
    };
    // None of these gives a usable image. Formats the decoder does not take are refused, and a PNG
    // named .bmp fails because the format follows the extension.
    Case const cases[] = {
        { "no icon path", "" },
        { "blank icon path", "   " },
        { "missing file", (m_folder / "nothing.png").string() },
        { "webp", source("icon.webp", "RIFF\x10\0\0\0WEBPVP8 ").string() },
        { "jpeg", source("icon.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)).string() },
        { "gif", source("icon.gif", "GIF89a").string() },
        { "truncated png", source("cut.png", png.substr(0, png.size() - 30)).string() },
        { "png named bmp", source("wrong.bmp", png).string() },
        { "a folder", (m_folder / "sources").string() },
    };
    for (auto const& c : cases) {
        // Recreating the install folder each round stops an ICO from an earlier case from
        // counting.
        fs::remove_all(m_folder / "install");
        fs::create_directories(m_folder / "install");
        m_window.icons.clear();
        m_refreshes.clear();
        // The name is still written and the refresh still sent, but the window icon is never set
        // without an ICO.
        brand::refresh_company_icon(c.path, std::string("Loja"), targets());
        EXPECT_FALSE(fs::exists(install("company-icon.ico"))) << c.name;
        EXPECT_TRUE(m_window.icons.empty()) << c.name;
        EXPECT_EQ(read_file(install("company-display-name.txt")), "Loja") << c.name;
        ASSERT_EQ(m_refreshes.size(), 1u) << c.name;
        EXPECT_EQ(m_refreshes[0].display_name, "Loja") << c.name;
    }
}

TEST_F(RefreshCompanyIcon, AnIcoSourceIsUnderstoodAndNoInstallFolderDoesNothing)
{
    fs::create_directories(m_folder / "install");
    // An ICO source is decoded and rescaled to all seven sizes, so the middle of the 256 image is
    // still blue.
    auto ico = source("icon.ico", brand::encode_ico({ filled_image(48, 48, kBlue) }));
    // A name of only spaces trims to empty, and no name file is written.
    brand::refresh_company_icon(ico.string(), std::string("   "), targets());
    auto written = read_file(install("company-icon.ico"));
    ASSERT_TRUE(written);
    auto images = ico_images(*written);
    ASSERT_EQ(images.size(), 7u);
    EXPECT_EQ(pixel_at(images.back(), 128, 128), kBlue);
    EXPECT_FALSE(fs::exists(install("company-display-name.txt"))); // blank name: not written

    auto none = targets();
    // With no install folder there is no refresh and no window icon at all.
    none.install_dir.reset();
    m_refreshes.clear();
    m_window.icons.clear();
    brand::refresh_company_icon(ico.string(), std::string("Loja"), none);
    EXPECT_TRUE(m_refreshes.empty());
    EXPECT_TRUE(m_window.icons.empty());
}

} // namespace
