/*
 * Tests the brand-asset store. brand_dir turns a company slug into a per-tenant folder under a
 * cache root. save_brand_asset writes one file per asset kind into that folder. find_brand_asset
 * looks in that folder first and copies a file in from older places when the folder has none.
 * Every test works inside a throwaway TestFolder, so expected paths are built from it and compared
 * whole. The last test reaches the same functions through the bridge command table, with the cache
 * root and roaming folder taken from environment variables, to check argument and reply shapes.
 */
#include "brand/brand_assets.h"
#include "commands/brand_commands.h"
#include "support/test_folder.h"

#include "bridge/command_table.h"

#include <gtest/gtest.h>

using namespace zelvo;
using namespace zelvo::testing;
namespace fs = std::filesystem;

namespace {

// Sorting makes comparisons with an expected vector independent of the order the directory
// iterator yields names.
std::vector<std::string> files_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BrandDir, SlugsAreNormalisedIntoTheFolderName)
{
    TestFolder home;
    struct Case {
        std::string slug;
        std::string folder; // empty: refused
    };
    // The expected folders show how slugs are normalised. Case is lowered and spaces are dropped
    // wherever they are, so "  AB_12 x " gives "ab_12x". The non-ASCII letter in "São-01" is
    // removed while the hyphen stays. "../../etc" keeps only "etc", so no slug climbs out of
    // tenants/. A slug with nothing left after this is refused.
    Case const cases[] = {
        { "  AB_12 x ", "tenants/ab_12x/brand" },
        { "São-01", "tenants/so-01/brand" },
        { "../../etc", "tenants/etc/brand" },
        { "***", "" },
        { "   ", "" },
    };
    for (auto const& c : cases) {
        auto dir = brand::brand_dir(home / "cache", c.slug);
        // An empty expected folder marks a refusal, and the refusal is checked by its exact
        // message as well as by failure.
        if (c.folder.empty()) {
            ASSERT_FALSE(dir) << c.slug;
            EXPECT_EQ(dir.message(), "Slug da empresa inválido.");
            continue;
        }
        ASSERT_TRUE(dir) << c.slug << ": " << dir.message();
        EXPECT_EQ(*dir, home / "cache" / c.folder);
        // brand_dir creates the folder as well as naming it.
        EXPECT_TRUE(fs::is_directory(*dir));
    }
}

TEST(SaveBrandAsset, OneFilePerKindWithTheNormalisedExtension)
{
    TestFolder home;
    fs::path root = home / "cache";
    fs::path brand = root / "tenants/rodaforte/brand";
    // Older files of the same kind with other extensions, plus a file of another kind that has to
    // survive the save.
    write_file(brand / "logo.png", "old png");
    write_file(brand / "logo.webp", "old webp");
    write_file(brand / "logo_dark.png", "dark stays");

    // Slug and extension are trimmed and lowered, and "jpeg" is stored as "jpg". Saving deletes
    // logo.png and logo.webp because only files of the saved kind are replaced, so logo_dark.png
    // stays.
    auto saved = brand::save_brand_asset(root, " RodaForte ", "logo", " JPEG ", "jpeg bytes");
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(*saved, (brand / "logo.jpg").string());
    EXPECT_EQ(files_in(brand), (std::vector<std::string> { "logo.jpg", "logo_dark.png" }));
    EXPECT_EQ(read_file(brand / "logo.jpg"), "jpeg bytes");

    struct Case {
        std::string kind;
        std::string extension;
        std::string file_or_error;
    };
    // Kinds match case-sensitively ("Logo" is refused), and the kind is checked before the
    // extension. An extension may carry one leading dot, but "..png" and anything with path
    // separators are refused.
    Case const cases[] = {
        { "icon", "PNG", "icon.png" },
        { "icon", ".gif", "icon.gif" },
        { "logo_dark", "webp", "logo_dark.webp" },
        { "banner", "exe", "Tipo de asset de marca inválido." }, // kind checked first
        { "Logo", "png", "Tipo de asset de marca inválido." },
        { "logo", "bmp", "Extensão de logo inválida." },
        { "logo", "", "Extensão de logo inválida." },
        { "logo", "..png", "Extensão de logo inválida." },
        { "logo", "png/../../x", "Extensão de logo inválida." },
    };
    for (auto const& c : cases) {
        auto result = brand::save_brand_asset(root, "rodaforte", c.kind, c.extension, "bytes");
        // A case expects success when its text looks like a file name: it has a dot and no space.
        // Every error message contains spaces.
        if (c.file_or_error.find('.') != std::string::npos && c.file_or_error.find(' ') == std::string::npos) {
            ASSERT_TRUE(result) << c.kind << c.extension << ": " << result.message();
            EXPECT_EQ(*result, (brand / c.file_or_error).string());
        } else {
            ASSERT_FALSE(result) << c.kind << c.extension;
            EXPECT_EQ(result.message(), c.file_or_error);
        }
    }
    // icon.gif replaced icon.png, logo_dark.webp replaced logo_dark.png, and no failing case left
    // a file behind.
    EXPECT_EQ(files_in(brand), (std::vector<std::string> { "icon.gif", "logo.jpg", "logo_dark.webp" }));
    // A bad slug is refused here with the same message brand_dir gives.
    EXPECT_EQ(brand::save_brand_asset(root, "***", "logo", "png", "x").message(), "Slug da empresa inválido.");
}

TEST(FindBrandAsset, BrandFolderFirstThenOlderPlacesCopiedIn)
{
    TestFolder home;
    fs::path root = home / "cache";
    fs::path brand = root / "tenants/rodaforte/brand";
    fs::path roaming = home / "roaming";
    fs::path exe_dir = home / "install";
    // The roaming folder and the program folder are the older places, searched only after the
    // brand folder comes up empty.
    brand::BrandSources sources { roaming, exe_dir };

    // An absent asset is a success holding an empty optional, not an error.
    EXPECT_EQ(*brand::find_brand_asset(root, "rodaforte", "logo", sources), std::nullopt);
    EXPECT_TRUE(fs::is_directory(brand)); // created while resolving

    write_file(exe_dir / "brand/logo.gif", "gif beside the program");
    // A file found beside the program is copied into the brand folder, and the path returned is
    // the copy's.
    auto copied = brand::find_brand_asset(root, " RodaForte ", "logo", sources);
    ASSERT_TRUE(copied) << copied.message();
    EXPECT_EQ(copied->value_or(""), (brand / "logo.gif").string());
    EXPECT_EQ(read_file(brand / "logo.gif"), "gif beside the program");
    // Once the original is removed, the next lookup is still answered, which shows it is served
    // from the copy.
    fs::remove(exe_dir / "brand/logo.gif");
    EXPECT_EQ(brand::find_brand_asset(root, "rodaforte", "logo", sources)->value_or(""), (brand / "logo.gif").string());

    // The roaming company folder is searched before the program's folder; its file replaces
    // the kind's other files.
    write_file(roaming / "com.zelvonet.rodaforte/brand/icon.jpg", "roaming jpg");
    write_file(exe_dir / "brand/icon.png", "install png");
    // The returned copy keeps the source's extension, so the roaming .jpg wins over the program
    // folder's .png.
    auto icon = brand::find_brand_asset(root, "rodaforte", "icon", sources);
    EXPECT_EQ(icon->value_or(""), (brand / "icon.jpg").string());
    EXPECT_EQ(read_file(brand / "icon.jpg"), "roaming jpg");

    // Without the older places, only the brand folder counts.
    EXPECT_EQ(*brand::find_brand_asset(root, "rodaforte", "logo_dark", brand::BrandSources {}), std::nullopt);
    // Kind and slug are validated before any folder is searched.
    EXPECT_EQ(brand::find_brand_asset(root, "rodaforte", "favicon", sources).message(), "Tipo de asset de marca inválido.");
    EXPECT_EQ(brand::find_brand_asset(root, "", "logo", sources).message(), "Slug da empresa inválido.");
}

TEST(BrandCommands, ShapesThroughTheBridge)
{
    TestFolder home;
    // Pointing both variables into the test folder makes system_user_folders resolve the cache
    // root and roaming folder inside it, as the expected brand path below shows.
    ScopedEnv local("LOCALAPPDATA", (home / "local").string());
    ScopedEnv roaming("APPDATA", (home / "roaming").string());
    std::optional<fs::path> const install_dir = home / "install";
    // The brand commands are registered with no main window, and these calls still succeed.
    platform::MainWindow* const no_window = nullptr;
    bridge::CommandTable table;
    commands::register_brand_commands(table, platform::system_user_folders(), install_dir, no_window, {});
    auto call = [&](std::string const& name, Json args) {
        // run_handler calls the handler directly with Args built from the name and JSON, bypassing
        // the dispatcher and its threads.
        return bridge::run_handler(table.find(name)->handler, bridge::Args(name, std::move(args)));
    };
    fs::path brand = home / "local/com.zelvonet.desktop/tenants/rodaforte/brand";

    EXPECT_EQ(*call("get_company_brand_dir", Json { { "slug", " RodaForte" } }), brand.string());
    // "data" is a JSON array of byte values written as raw bytes, so [1,2,3] becomes the three
    // bytes 1, 2, 3.
    auto saved = call("save_company_brand_asset",
        Json { { "slug", "rodaforte" }, { "kind", "logo" }, { "extension", "png" }, { "data", Json { 1, 2, 3 } } });
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(*saved, (brand / "logo.png").string());
    EXPECT_EQ(read_file(brand / "logo.png"), std::string("\1\2\3"));
    EXPECT_EQ(*call("get_company_brand_asset_path", Json { { "slug", "rodaforte" }, { "kind", "logo" } }), (brand / "logo.png").string());
    // A missing asset reaches the caller as JSON null.
    EXPECT_EQ(*call("get_company_brand_asset_path", Json { { "slug", "rodaforte" }, { "kind", "icon" } }), nullptr);
    write_file(home / "roaming/com.zelvonet.rodaforte/brand/icon.png", "old icon");
    // A roaming file placed after the first lookup is found and copied in on the next call.
    EXPECT_EQ(*call("get_company_brand_asset_path", Json { { "slug", "rodaforte" }, { "kind", "icon" } }), (brand / "icon.png").string());
    EXPECT_EQ(call("save_company_brand_asset", Json { { "slug", "rodaforte" }, { "kind", "banner" }, { "extension", "png" }, { "data", Json::array() } }).message(),
        "Tipo de asset de marca inválido.");
    // Leaving out "data" makes the save fail.
    EXPECT_FALSE(call("save_company_brand_asset", Json { { "slug", "rodaforte" }, { "kind", "logo" }, { "extension", "png" } }));
}

} // namespace
