#pragma once

// Deterministic demo catalogue: company records, the category tree and product records in
// the catalogue server's own member names. A product is drawn from its index alone, so a
// catalogue of any size can be written out one product at a time.

#include "catalog_tables.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace zelvo::catalog_server {

using Json = nlohmann::ordered_json;

inline constexpr std::uint64_t default_seed = 20251;
inline constexpr int first_product_id = 10001;

enum class LoginPolicy { Optional, Required };

struct CompanyProfile {
    int id;
    std::string slug;
    std::string nome;
    std::string code_prefix;
    std::vector<std::string> brands;
    std::string colour;
    std::string colour_dark;
    LoginPolicy login;
    Json versao;
    std::size_t default_products;
};

// The companies the stand-in serves; the first is the demo's default installation.
std::span<CompanyProfile const> demo_companies();
CompanyProfile const* find_demo_company(std::string_view slug);

struct ProductImageSpec {
    std::uint64_t seed;
    PartShape shape;
    std::string label;
};

class CatalogGenerator {
public:
    // `public_base` is the server's own address (no trailing slash); media addresses in the
    // records point below it.
    CatalogGenerator(CompanyProfile profile, std::uint64_t seed, std::string public_base);

    CompanyProfile const& profile() const { return m_profile; }
    std::uint64_t seed() const { return m_seed; }

    Json company_record(std::size_t total_products) const;
    Json categories_answer() const;
    Json product(std::size_t index) const;

    // The products answer ({"products": [...], "total_produtos", "total"}), written as it is
    // generated so 100,000 products never sit in memory at once.
    void write_products_answer(std::ostream& out, std::size_t count) const;

    // What the picture at products/{companyId}/{productId}/{n} shows; none for ids outside
    // the catalogue of `count` products.
    std::optional<ProductImageSpec> product_image(int product_id, int n, std::size_t count) const;

private:
    struct Basics {
        std::size_t kind;
        std::string codigo;
    };
    Basics basics(std::size_t index) const;
    std::string media(std::string_view path) const;

    CompanyProfile m_profile;
    std::uint64_t m_seed;
    std::string m_public_base;
};

std::string slugify(std::string_view text);

}
