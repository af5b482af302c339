// The window icon is loaded by the toolkit's own image loader, which refuses some ICO
// variants (PNG-compressed entries); the ICO we write must be one it reads.

#include "brand/company_icon.h"
#include "brand/test_images.h"
#include "support/test_folder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

using namespace zelvo;
using namespace zelvo::testing;

TEST(CompanyIcoForTheToolkit, GdkPixbufLoadsItWithColourAndTransparency)
{
    TestFolder folder;
    auto ico = brand::make_company_ico(split_image(300, 100, { 255, 0, 0, 255 }, { 0, 0, 255, 0 }));
    write_file(folder / "company-icon.ico", ico);

    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file((folder / "company-icon.ico").c_str(), &error);
    ASSERT_NE(pixbuf, nullptr) << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 256);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 256);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
    guchar const* pixels = gdk_pixbuf_read_pixels(pixbuf);
    int const stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar const* left = pixels + 128 * stride + 4 * 4;
    guchar const* right = pixels + 128 * stride + 250 * 4;
    EXPECT_EQ((std::array<int, 4> { left[0], left[1], left[2], left[3] }), (std::array<int, 4> { 255, 0, 0, 255 }));
    EXPECT_EQ(right[3], 0);
    g_object_unref(pixbuf);
}
