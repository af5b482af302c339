/*
 * Checks the demo catalogue generator and the image painter from the outside. The same seed must
 * always give the same bytes, product answers must be valid JSON with consistent totals, and the
 * default 2,000 products must include every irregular record shape in one table. Each demo company
 * record must carry its branding members, pictures and company assets must decode to their sizes,
 * and slugify must fold text as the cases show. products_answer is the one shared helper; each
 * test builds its own generators, so tests share no state.
 */
#include "catalog_generator.h"
#include "image_painter.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <regex>
#include <set>
#include <sstream>

using namespace zelvo::catalog_server;

namespace {

// Serialises a products answer for `count` products of one demo company into a string, so tests
// can compare answers byte for byte; company 0 is the one
// CompaniesCoverTheBrandingAndLoginVariants pins to "rodaforte".
std::string products_answer(std::uint64_t seed, std::size_t count, std::size_t company = 0)
{
    CatalogGenerator generator(demo_companies()[company], seed, "http://127.0.0.1:8787");
    std::ostringstream out;
    generator.write_products_answer(out, count);
    return out.str();
}

}

TEST(CatalogGenerator, SameSeedGivesSameBytesAndAnotherSeedDiffers)
{
    auto first = products_answer(default_seed, 600);
    EXPECT_EQ(first, products_answer(default_seed, 600));
    EXPECT_NE(first, products_answer(default_seed + 1, 600));
    // A product depends on its index only, so a larger catalogue starts with the smaller one.
    auto larger = products_answer(default_seed, 700);
    // The cut falls where the products array closes, so the prefix is the answer's opening and all
    // 600 products without the closing bracket; rfind from position 0 returning 0 means the
    // 700-product answer starts with exactly that text.
    auto prefix = first.substr(0, first.find("],\"total_produtos\""));
    EXPECT_EQ(larger.rfind(prefix, 0), 0u);
    // Companies differ even with the same seed.
    EXPECT_NE(first, products_answer(default_seed, 600, 1));

    CatalogGenerator generator(demo_companies()[0], default_seed, "http://x");
    // Two separate generators with the same company and seed must print the same categories text.
    EXPECT_EQ(generator.categories_answer().dump(), CatalogGenerator(demo_companies()[0], default_seed, "http://x").categories_answer().dump());
}

TEST(CatalogGenerator, ProductsAnswerIsValidJsonWithTotals)
{
    auto answer = Json::parse(products_answer(default_seed, 250));
    ASSERT_TRUE(answer["products"].is_array());
    EXPECT_EQ(answer["products"].size(), 250u);
    EXPECT_EQ(answer["total_produtos"], 250);
    EXPECT_EQ(answer["total"], 250);
    // A set of 250 distinct positive ids shows that no id repeats; a zero count must still give an
    // empty array, not a missing member.
    std::set<int> ids;
    for (auto const& product : answer["products"]) {
        ASSERT_TRUE(product["id"].is_number_integer());
        EXPECT_GT(product["id"].get<int>(), 0);
        ids.insert(product["id"].get<int>());
    }
    EXPECT_EQ(ids.size(), 250u) << "product ids repeat";
    EXPECT_EQ(Json::parse(products_answer(default_seed, 0))["products"].size(), 0u);
}

// The demo catalogue exists to exercise the readers: every shape they must cope with has to
// occur in the default 2,000 products.
TEST(CatalogGenerator, DefaultCatalogueCarriesEveryRecordShapeTheProgramReads)
{
    auto const answer = Json::parse(products_answer(default_seed, 2000));
    auto const& products = answer["products"];
    // any_product searches every product; any_application searches every entry of each product's
    // "produtos_aplicacoes" list.
    auto any_product = [&](auto&& predicate) {
        return std::any_of(products.begin(), products.end(), predicate);
    };
    auto any_application = [&](auto&& predicate) {
        return any_product([&](Json const& p) {
            auto const& apps = p["produtos_aplicacoes"];
            return std::any_of(apps.begin(), apps.end(), predicate);
        });
    };
    // regex_match needs the whole "anos" text to match, so R"(\d{4})" finds a lone year only and
    // R"(\d{4}/)" a year followed by a slash and nothing else; each pattern picks out a distinct
    // shape.
    auto years_match = [&](char const* pattern) {
        std::regex re(pattern);
        return any_application([&](Json const& a) { return std::regex_match(a["anos"].get<std::string>(), re); });
    };
    auto text_has = [](Json const& value, char const* needle) {
        return value.is_string() && value.get<std::string>().find(needle) != std::string::npos;
    };

    // Each flag is computed while the array is built; the loop at the end reports every absent
    // shape by name rather than stopping at the first.
    struct Case {
        char const* shape;
        bool present;
    } const cases[] = {
        { "years range 2010/2015", years_match(R"(\d{4}/\d{4})") },
        { "single year", years_match(R"(\d{4})") },
        { "open end with ...", years_match(R"(\d{4}/\.\.\.)") },
        { "open end with slash and blank", years_match(R"(\d{4}/ )") },
        { "open end with slash", years_match(R"(\d{4}/)") },
        { "three years", years_match(R"(\d{4}/\d{4}/\d{4})") },
        { "no-break space", any_application([&](Json const& a) { return text_has(a["anos"], "\u00a0"); }) },
        { "zero-width character", any_application([&](Json const& a) { return text_has(a["anos"], "\u200b"); }) },
        { "maker with blanks", any_application([](Json const& a) { return a["montadora"].get<std::string>().front() == ' '; }) },
        { "maker in mixed case", any_application([](Json const& a) {
              // Mixed case is detected by a lower-case second letter, as in "Abc", where a maker
              // written in capitals has "B".
              auto maker = a["montadora"].get<std::string>();
              return maker.size() > 1 && maker[1] >= 'a' && maker[1] <= 'z';
          }) },
        { "application without tipo", any_application([](Json const& a) { return !a.contains("tipo"); }) },
        { "heavy vehicle", any_application([](Json const& a) { return a.value("tipo", "") == "Pesado"; }) },
        { "product without applications", any_product([](Json const& p) { return p["produtos_aplicacoes"].empty(); }) },
        { "code as a number", any_product([](Json const& p) { return p["codigo"].is_number(); }) },
        { "code with blanks", any_product([](Json const& p) { return p["codigo"].is_string() && p["codigo"].get<std::string>().front() == ' '; }) },
        { "two brands", any_product([&](Json const& p) { return text_has(p["catalogo"], ", "); }) },
        { "category id list with an empty piece", any_product([&](Json const& p) { return text_has(p["categoria_id"], ", ,"); }) },
        { "launch in capitals", any_product([](Json const& p) { return p["status"] == "LANCAMENTO" || p["status"] == "Lancamento"; }) },
        { "launch date of two parts", any_product([](Json const& p) {
              // The member is optional; a date with exactly one '-' counts as the short two-part
              // form.
              if (!p.contains("lancamentoate"))
                  return false;
              auto date = p["lancamentoate"].get<std::string>();
              return std::count(date.begin(), date.end(), '-') == 1;
          }) },
        { "script in description", any_product([&](Json const& p) { return text_has(p["texto"], "<script>"); }) },
        { "event handler in description", any_product([&](Json const& p) { return text_has(p["texto"], "onerror="); }) },
        { "script address in description", any_product([&](Json const& p) { return text_has(p["texto"], "javascript:"); }) },
        { "markup in equivalence", any_product([&](Json const& p) { return text_has(p["equivalencia"], "<strong>"); }) },
        { "no pictures", any_product([](Json const& p) { return p.contains("produtos_imagens") && p["produtos_imagens"].empty(); }) },
        { "no picture member", any_product([](Json const& p) { return !p.contains("produtos_imagens"); }) },
        { "picture without webp", any_product([](Json const& p) {
              // "webp" is read with a default of "", so a missing member and an empty one both
              // count.
              return p.contains("produtos_imagens") && !p["produtos_imagens"].empty() && p["produtos_imagens"][0].value("webp", "").empty();
          }) },
        { "picture address shared with another product", any_product([](Json const& p) {
              if (!p.contains("produtos_imagens") || p["produtos_imagens"].empty())
                  return false;
              // A picture belongs to its own product when its address holds the product id as a
              // path segment, e.g. "/10002/" for id 10002; an address without that segment points
              // at another product's picture.
              auto address = p["produtos_imagens"][0].value("imagem", "");
              return address.find("/" + std::to_string(p["id"].get<int>()) + "/") == std::string::npos;
          }) },
        { "same picture twice", any_product([](Json const& p) {
              // The empty-array default covers products without the member; the first and last
              // entries must be equal JSON values.
              auto const& images = p.value("produtos_imagens", Json::array());
              return images.size() > 1 && images[0] == images.back();
          }) },
        { "garantia entry in lower case", any_product([](Json const& p) {
              auto const& extras = p["produtos_adicionais"];
              return std::any_of(extras.begin(), extras.end(), [](Json const& e) { return e["titulo"] == "garantia"; });
          }) },
        { "hidden reference name", any_product([](Json const& p) {
              auto const& refs = p["referencia_cruzada"];
              return std::any_of(refs.begin(), refs.end(), [](Json const& r) { return r["ocultar_nome"] == "1"; });
          }) },
        { "OEM comma list", any_product([&](Json const& p) {
              auto const& oem = p["oem"];
              return std::any_of(oem.begin(), oem.end(), [&](Json const& o) { return text_has(o["codigo"], ", "); });
          }) },
        { "manual without a name", any_product([](Json const& p) {
              auto const& manuals = p["produtos_pdf"];
              return std::any_of(manuals.begin(), manuals.end(), [](Json const& m) {
                  // A manual counts as unnamed only when all three name members are absent.
                  return !m.contains("nome") && !m.contains("nome_customizado") && !m.contains("original");
              });
          }) },
        { "video given twice", any_product([](Json const& p) {
              // The first video's url must end with the text of the separate "video" member, so
              // one video is listed twice.
              return p.contains("video") && p["produtos_videos"][0]["url"].get<std::string>().ends_with(p["video"].get<std::string>());
          }) },
        { "video outside the video service", any_product([&](Json const& p) { return p.contains("video") && text_has(p["video"], "vimeo"); }) },
        { "buy links as a list", any_product([](Json const& p) { return p.contains("links_compras") && p["links_compras"].is_array(); }) },
        { "buy links as a text", any_product([](Json const& p) { return p.contains("links_compras") && p["links_compras"].is_string(); }) },
        { "pieces as a text", any_product([](Json const& p) { return p["pecas"].is_string() && !p["pecas"].get<std::string>().empty(); }) },
        { "pieces zero", any_product([](Json const& p) { return p["pecas"] == "0"; }) },
        { "no english translation", any_product([](Json const& p) { return !p["traducoes"].contains("english"); }) },
        { "extra keywords nested four levels", any_product([&](Json const& p) { return p.dump().find("profundo-nivel4") != std::string::npos; }) },
        { "null member", any_product([](Json const& p) { return p.contains("lado") && p["lado"].is_null(); }) },
        { "accented title", any_product([&](Json const& p) { return text_has(p["titulo"], "ã") || text_has(p["titulo"], "ç"); }) },
    };
    for (auto const& c : cases)
        EXPECT_TRUE(c.present) << "no product shows: " << c.shape;
}

TEST(CatalogGenerator, CompaniesCoverTheBrandingAndLoginVariants)
{
    // Collects the distinct ForceLogin values across all demo companies; both "S" and "N" must
    // occur.
    std::set<std::string> force_login;
    for (auto const& profile : demo_companies()) {
        // The argument is the product total written into the record, hence the check for 10; the
        // logo address must lie under the generator's base URL.
        auto record = CatalogGenerator(profile, default_seed, "http://h").company_record(10);
        SCOPED_TRACE(profile.slug);
        EXPECT_EQ(record["slug"], profile.slug);
        EXPECT_EQ(record["total_produtos"], 10);
        EXPECT_TRUE(record["logo"].get<std::string>().starts_with("http://h/media/companies/"));
        EXPECT_TRUE(record.contains("garantia") && record.contains("config_zap") && record.contains("layout_pdf"));
        force_login.insert(record["ForceLogin"].get<std::string>());
    }
    // The helper's default company 0 and other tests that take the first demo company rely on this
    // slug.
    EXPECT_EQ(demo_companies()[0].slug, "rodaforte");
    EXPECT_TRUE(force_login.count("S")) << "no company requires login";
    EXPECT_TRUE(force_login.count("N"));
}

TEST(ImagePainter, PicturesAreRealDeterministicAndDistinctPerProduct)
{
    CatalogGenerator generator(demo_companies()[0], default_seed, "http://h");
    // The last argument bounds the catalogue; id first_product_id + 100 is expected to fall
    // outside it, so no picture comes back.
    auto first = generator.product_image(first_product_id, 1, 100);
    auto second = generator.product_image(first_product_id + 1, 1, 100);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(generator.product_image(first_product_id + 100, 1, 100)) << "a picture outside the catalogue";

    // Each format must be deterministic, differ between products, stay under 300 KiB and decode to
    // 480 by 360. WebPGetInfo reads only the WebP header; stb_image fully decodes PNG and JPEG,
    // forced to three channels.
    for (auto format : { ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Webp }) {
        SCOPED_TRACE(std::string(content_type(format)));
        auto bytes = draw_product_image(*first, format);
        EXPECT_EQ(bytes, draw_product_image(*first, format));
        EXPECT_NE(bytes, draw_product_image(*second, format));
        EXPECT_LT(bytes.size(), 300u * 1024);
        int width = 0, height = 0;
        if (format == ImageFormat::Webp) {
            ASSERT_TRUE(WebPGetInfo(bytes.data(), bytes.size(), &width, &height));
        } else {
            int channels = 0;
            auto* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 3);
            ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
            stbi_image_free(pixels);
        }
        EXPECT_EQ(width, 480);
        EXPECT_EQ(height, 360);
    }
}

TEST(ImagePainter, CompanyAssetsDecodeWithTheirSizes)
{
    // A width of 0 leaves the width unchecked, since a logo's width is not fixed; the dark logo is
    // WebP and only its header is checked. Channels are read as stored (desired 0), so 4 means an
    // alpha channel is present.
    struct Case {
        CompanyAsset asset;
        ImageFormat format;
        int width, height;
        int channels;
    } const cases[] = {
        { CompanyAsset::Icon, ImageFormat::Png, 256, 256, 4 },
        { CompanyAsset::Cover, ImageFormat::Jpeg, 1200, 400, 3 },
        { CompanyAsset::PdfLayout, ImageFormat::Png, 595, 842, 3 },
        { CompanyAsset::Logo, ImageFormat::Png, 0, 160, 4 },
        { CompanyAsset::LogoDark, ImageFormat::Webp, 0, 0, 0 },
    };
    for (auto const& c : cases) {
        auto bytes = draw_company_asset(demo_companies()[0], c.asset, c.format);
        if (c.format == ImageFormat::Webp) {
            EXPECT_TRUE(WebPGetInfo(bytes.data(), bytes.size(), nullptr, nullptr));
            continue;
        }
        int width = 0, height = 0, channels = 0;
        auto* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 0);
        ASSERT_NE(pixels, nullptr);
        stbi_image_free(pixels);
        if (c.width) {
            EXPECT_EQ(width, c.width);
        }
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(channels, c.channels) << "logos and the icon keep transparency";
    }
}

// Accents fold to plain letters and "Ø" to "o"; every run of blanks or punctuation becomes one
// hyphen, with none at either end. "  Bomba d'Água  " gives "bomba-d-agua" and "19,05" gives
// "19-05"; an empty text stays empty.
TEST(Slugify, FoldsAccentsAndJoinsWithHyphens)
{
    struct Case {
        char const* text;
        char const* slug;
    } const cases[] = {
        { "Pastilha de Freio Cerâmica RF-PF100", "pastilha-de-freio-ceramica-rf-pf100" },
        { "  Bomba d'Água  ", "bomba-d-agua" },
        { "Ø 19,05 mm", "o-19-05-mm" },
        { "DOBLÒ", "doblo" },
        { "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(slugify(c.text), c.slug) << c.text;
}
