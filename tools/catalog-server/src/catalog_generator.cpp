/*
 * Generates a deterministic fake parts catalogue for three demo companies: company records, a
 * category tree, and products whose JSON varies in shape, with numbers as text, padded blanks,
 * null members, HTML with markup and odd date and year forms. Each value comes from an Rng seeded
 * by mixing the generator seed, company id and product index, so product(i) gives the same JSON
 * every time, independent of other products and of call order. basics() has its own seed so
 * product_image can recover a product's kind and code without building the whole product.
 * write_products_answer streams products one at a time into a single JSON object.
 */
#include "catalog_generator.h"

#include "random.h"

#include <array>
#include <optional>
#include <ostream>

namespace zelvo::catalog_server {

namespace {

// Used as the last year of models still in production and as the year of release dates, so output
// never depends on the clock.
constexpr int catalogue_year = 2026; // "current year" of the demo data; fixed for determinism

// Built once on first call; as a function-local static it lives until exit, so the pointers and
// spans handed out below stay valid.
std::vector<CompanyProfile> const& companies()
{
    static std::vector<CompanyProfile> const list = {
        { 101, "rodaforte", "Roda Forte Autopeças Ltda", "RF", { "RODA FORTE", "RF PREMIUM", "RF LINHA PESADA" },
            "#c8102e", "#ff5a6a", LoginPolicy::Optional, 3, 2000 },
        { 102, "serrazul", "Freios Serra Azul - Distribuidora de Peças LTDA", "SA", { "SERRA AZUL", "SA FREIOS" },
            "#1d5fa8", "#6af", LoginPolicy::Required, "12", 400 },
        { 103, "ipiranga", "Motopeças Ipiranga ltda", "MI", { "IPIRANGA", "IPIRANGA MOTO" },
            "1f7a3a", "", LoginPolicy::Optional, " 7 ", 150 },
    };
    return list;
}

// Both overloads return a reference into items, not a copy, so items must outlive the result; this
// one serves the local constexpr arrays, the span one the lists held in spans.
template<typename T, std::size_t N>
T const& pick(Rng& rng, T const (&items)[N])
{
    return items[rng.index(N)];
}

template<typename T>
T const& pick(Rng& rng, std::span<T const> items)
{
    return items[rng.index(items.size())];
}

// Pads only one-digit values: 7 gives 07, 12 stays 12.
std::string two_digits(int value)
{
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

// Every form of years text the program reads: ranges, single years, open ends with "..."
// or a trailing slash, three years, reversed order and invisible characters.
std::string years_text(Rng& rng, VehicleModel const& model)
{
    // A last_year of 0 marks a model still built, so its years run up to catalogue_year; to is at
    // most eight years after from.
    int last = model.last_year == 0 ? catalogue_year : model.last_year;
    int from = rng.range(model.first_year, last);
    int to = rng.range(from, std::min(last, from + 8));
    auto a = std::to_string(from);
    auto b = std::to_string(to);
    // Bands of 0..99 pick the shape: 0-39 a range, or one year when from equals to; 40-54 one
    // year; 55-67 an open end with ...; 68-77 slash and blank; 78-82 a bare slash; 83-87 the word
    // a between years; 88-91 three years, the middle one (from + to) / 2, so with to = from + 5 it
    // is from + 2; 92-93 slash and no-break space; 94-95 a zero-width space before the slash;
    // 96-99 reversed order.
    int form = rng.range(0, 99);
    if (form < 40)
        return from == to ? a : a + "/" + b;
    if (form < 55)
        return a;
    if (form < 68)
        return a + "/...";
    if (form < 78)
        return a + "/ ";
    if (form < 83)
        return a + "/";
    if (form < 88)
        return a + " a " + b;
    if (form < 92)
        return a + "/" + std::to_string((from + to) / 2) + "/" + b;
    if (form < 94)
        return a + "/\u00a0";
    if (form < 96)
        return a + "\u200b/" + b;
    return b + "/" + a;
}

std::string maker_spelling(Rng& rng, std::string_view maker)
{
    std::string text(maker);
    int form = rng.range(0, 99);
    // Form 0 pads with blanks, form 1 lowers case, and every other form returns the maker
    // unchanged.
    if (form == 0)
        return " " + text + " ";
    if (form == 1) {
        // Mixed case as some registrations come: "Volkswagen".
        for (std::size_t i = 1; i < text.size(); ++i) {
            // A capital stays after a hyphen or blank, so ABC-DEF GH becomes Abc-Def Gh; the first
            // character is never touched.
            if (text[i] >= 'A' && text[i] <= 'Z' && text[i - 1] != '-' && text[i - 1] != ' ')
                text[i] = static_cast<char>(text[i] - 'A' + 'a');
        }
    }
    return text;
}

Json application(Rng& rng, int id, VehicleModel const& model)
{
    std::string_view engine = pick(rng, model.engines);
    // Diesel follows from the engine text or from a heavy vehicle, and then overrides the fuel
    // list, so a heavy vehicle never shows FLEX.
    bool is_diesel = engine.find("DIESEL") != std::string_view::npos || engine.find("TDI") != std::string_view::npos
        || model.vehicle_class == VehicleClass::Heavy;
    // Repeated entries weight the picks: FLEX is three of the five fuels, and the empty strings
    // allow a blank transmission or steering.
    static constexpr std::string_view fuels[] = { "FLEX", "FLEX", "FLEX", "GASOLINA", "ÁLCOOL" };
    static constexpr std::string_view transmissions[] = { "MANUAL", "MANUAL", "AUTOMÁTICA", "" };
    static constexpr std::string_view steerings[] = { "HIDRÁULICA", "ELÉTRICA", "MECÂNICA", "" };
    static constexpr std::string_view notes[] = { "", "", "", "", "Exceto versão com ABS", "Com ar-condicionado",
        "Sem ar-condicionado", "Modelo após chassi 8A…" };

    Json app;
    app["id"] = id;
    app["montadora"] = maker_spelling(rng, model.maker);
    app["modelo"] = model.model;
    app["versao"] = pick(rng, model.versions);
    app["anos"] = years_text(rng, model);
    app["motor"] = engine;
    app["combustivel"] = is_diesel ? "DIESEL" : pick(rng, fuels);
    app["transmissao"] = pick(rng, transmissions);
    app["direcao"] = pick(rng, steerings);
    // Only these three model names get 4X4; every other application still carries the member, as
    // an empty string.
    app["diferencial"] = model.model == "AMAROK" || model.model == "HILUX" || model.model == "S10" ? "4X4" : "";
    app["descricao"] = pick(rng, notes);
    switch (model.vehicle_class) {
    case VehicleClass::Light:
        // Only light vehicles may lack tipo and tipo_aplicacao; heavy vehicles and motorcycles
        // always carry both.
        if (!rng.chance(150)) { // missing means "Leve"
            app["tipo"] = "Leve";
            app["tipo_aplicacao"] = "CARROS";
        }
        break;
    case VehicleClass::Heavy:
        app["tipo"] = "Pesado";
        app["tipo_aplicacao"] = "CAMINHÕES";
        break;
    case VehicleClass::Motorcycle:
        app["tipo"] = "Moto";
        app["tipo_aplicacao"] = "MOTOS";
        break;
    }
    return app;
}

std::string alnum_code(Rng& rng, int length)
{
    // The alphabet leaves out I, O and Q; sizeof minus one keeps the terminating NUL out of the
    // draw.
    static constexpr char alphabet[] = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
    std::string code;
    for (int i = 0; i < length; ++i)
        code += alphabet[rng.index(sizeof alphabet - 1)];
    return code;
}

std::string video_id(Rng& rng)
{
    // Eleven characters drawn from 64 letters, digits, hyphen and underscore.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string id;
    for (int i = 0; i < 11; ++i)
        id += alphabet[rng.index(sizeof alphabet - 1)];
    return id;
}

// Descriptions are HTML; a few carry markup the page must strip before showing them.
std::string description_html(Rng& rng, std::string const& title, std::string const& brand, std::string_view qualifier)
{
    std::string html = "<p><strong>" + title + "</strong> " + brand
        + " fabricado conforme especificação original do veículo.</p>";
    html += "<ul><li>Acabamento: " + std::string(qualifier) + "</li><li>Produto com garantia de fábrica</li></ul>";
    // Values 0 to 3 each append one kind of markup: a script, event handlers, javascript links in
    // mixed case, or an iframe with inline style; every other value adds nothing.
    int hostile = rng.range(0, 99);
    if (hostile == 0)
        html += "<script>alert('descrição')</script>";
    else if (hostile == 1)
        html += "<img src=\"x\" onerror=\"alert(1)\"><p onclick=\"alert(2)\">Clique aqui</p>";
    else if (hostile == 2)
        html += "<p><a href=\"javascript:alert(3)\">Ficha técnica</a> <a href=\" JaVaScRiPt:alert(4)\">PDF</a></p>";
    else if (hostile == 3)
        html += "<iframe src=\"javascript:alert(5)\"></iframe><p style=\"color:red\">Atenção à aplicação.</p>";
    return html;
}

Json keyword_member(Rng& rng, std::string const& code, std::string_view title)
{
    // Four shapes, so the search must cope with an array of texts, a plain text, a nested object
    // holding a number and a boolean, or an array mixing an object and a number.
    switch (rng.range(0, 3)) {
    case 0:
        return Json::array({ "original", "reposição", code.substr(0, 2) + "-" + alnum_code(rng, 4) });
    case 1:
        return std::string(title) + " barato, " + code;
    case 2:
        // Nested object: level 0 to 3 is searched, level 4 and numbers/booleans are not.
        return Json { { "principal", "peça " + std::string(title) },
            { "detalhes", { { "nivel2", { { "nivel3", "oculto-nivel3" }, { "nivel3b", { { "nivel4", "profundo-nivel4" } } } } } } },
            { "quantidade", 2 }, { "ativo", true } };
    default:
        return Json::array({ Json { { "termo", "kit " + std::string(title) } }, 42 });
    }
}

}

// A view over the static list, with the same order and addresses on every call.
std::span<CompanyProfile const> demo_companies()
{
    return companies();
}

// Linear search by exact slug; an unknown or differently cased slug gives nullptr.
CompanyProfile const* find_demo_company(std::string_view slug)
{
    for (auto const& company : companies()) {
        if (company.slug == slug)
            return &company;
    }
    return nullptr;
}

std::string slugify(std::string_view text)
{
    // Folds the accented letters used in the data; anything else that is not a letter or a
    // digit becomes a hyphen.
    static constexpr std::pair<std::string_view, char> folds[] = {
        { "á", 'a' }, { "à", 'a' }, { "â", 'a' }, { "ã", 'a' }, { "Á", 'a' }, { "Â", 'a' }, { "Ã", 'a' },
        { "é", 'e' }, { "ê", 'e' }, { "É", 'e' }, { "Ê", 'e' }, { "ë", 'e' }, { "Ë", 'e' },
        { "í", 'i' }, { "Í", 'i' }, { "ó", 'o' }, { "ô", 'o' }, { "õ", 'o' }, { "ò", 'o' }, { "Ó", 'o' },
        { "Ô", 'o' }, { "Õ", 'o' }, { "Ò", 'o' }, { "ú", 'u' }, { "ü", 'u' }, { "Ú", 'u' }, { "ç", 'c' },
        { "Ç", 'c' }, { "ñ", 'n' }, { "Ø", 'o' }, { "°", 'o' },
    };
    std::string out;
    bool hyphen = false;
    // put writes a pending hyphen only before the next letter or digit, and only if something was
    // written already, so runs collapse and no hyphen leads or trails: "  Disco  de Freio! " gives
    // disco-de-freio.
    auto put = [&](char c) {
        if (c == '-') {
            hyphen = !out.empty();
            return;
        }
        if (hyphen)
            out += '-';
        hyphen = false;
        out += c;
    };
    // ASCII is handled byte by byte; other bytes start UTF-8 sequences matched whole against
    // folds, so Ação becomes acao.
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                put(static_cast<char>(c - 'A' + 'a'));
            else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                put(static_cast<char>(c));
            else
                put('-');
            ++i;
            continue;
        }
        bool folded = false;
        for (auto const& [from, to] : folds) {
            if (text.substr(i, from.size()) == from) {
                put(to);
                i += from.size();
                folded = true;
                break;
            }
        }
        // An unknown character becomes one hyphen: its lead byte and then every continuation byte
        // (10xxxxxx) are skipped, so the whole sequence counts as one character.
        if (!folded) {
            put('-');
            ++i;
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80)
                ++i;
        }
    }
    return out;
}

CatalogGenerator::CatalogGenerator(CompanyProfile profile, std::uint64_t seed, std::string public_base)
    : m_profile(std::move(profile))
    , m_seed(seed)
    , m_public_base(std::move(public_base))
{
    while (!m_public_base.empty() && m_public_base.back() == '/')
        m_public_base.pop_back();
}

std::string CatalogGenerator::media(std::string_view path) const
{
    return m_public_base + "/media/" + std::string(path);
}

// Fields depend on the company id: 103 lacks cover, dark logo and icon, gets a lower-case s for
// ForceLogin and a widget turned off; 102 gets Curitiba and markup in its warranty; 101 gets an
// 8:00 opening, a widget colour and a PDF colour.
Json CatalogGenerator::company_record(std::size_t total_products) const
{
    auto const& p = m_profile;
    auto folder = "companies/" + std::to_string(p.id) + "/";
    Json record;
    record["id"] = p.id;
    record["nome"] = p.nome;
    record["slug"] = p.slug;
    record["versao"] = p.versao;
    record["total_produtos"] = total_products;
    // id % 100 gives the last two digits, so 101 ends in 01.
    record["cnpj"] = "12.345.678/0001-" + two_digits(p.id % 100);
    record["cidade"] = p.id == 102 ? "Curitiba - PR" : "São Paulo - SP";
    record["logo"] = media(folder + "logo.png");
    if (p.id != 103) {
        // The third company has neither dark logo, icon nor cover: the logo stands in.
        record["capa"] = media(folder + "capa.jpg");
        record["logo_dark"] = media(folder + "logo-dark.png");
        record["icon"] = media(folder + "icon.png");
    }
    record["empresa_cor"] = p.colour;
    // An empty dark colour leaves the member out rather than sending an empty text.
    if (!p.colour_dark.empty())
        record["empresa_cor_dark"] = p.colour_dark;
    // Only an upper-case "S" requires login; the third company's lower-case "s" does not.
    record["ForceLogin"] = p.login == LoginPolicy::Required ? "S" : (p.id == 103 ? "s" : "N");
    std::string garantia = "<p>Os produtos <strong>" + p.brands.front()
        + "</strong> têm garantia de <em>12 meses</em> contra defeitos de fabricação, a partir da nota fiscal.</p>"
          "<ul><li>Instalação por profissional habilitado</li><li>Guarde a nota fiscal</li></ul>";
    if (p.id == 102)
        garantia += "<script>document.title='x'</script><a href=\"javascript:void(0)\" onmouseover=\"alert(1)\">Termos</a>";
    record["garantia"] = garantia;
    // The same number goes to chat_zap and to the widget, and differs between companies by the id
    // added to it.
    std::string phone = "55119" + std::to_string(87650000 + p.id);
    record["chat_zap"] = phone;
    if (p.id == 103) {
        record["config_zap"] = { { "status_widget", "0" } };
    } else {
        record["config_zap"] = { { "chat_zap_widget", phone }, { "status_widget", "1" },
            { "open", p.id == 101 ? "8:00" : "07:30" }, { "close", "18:00" } };
        if (p.id == 101)
            record["config_zap"]["cor"] = "#128C7E";
    }
    record["loja_oficial"] = "https://loja.mercadolivre.com.br/" + p.slug + "/";
    if (p.id == 101)
        record["cor_pdf"] = "#8a0b20";
    record["layout_pdf"] = media(folder + "layout-pdf.png");
    return record;
}

Json CatalogGenerator::categories_answer() const
{
    // category_nodes is a flat list linked by parent_id; build passes itself as self because a
    // lambda cannot name itself, and each call scans the whole list for children of parent,
    // starting at 0 for the roots. A node whose parent chain never reaches 0 is left out.
    auto nodes = category_nodes();
    // Builds the tree under `parent`; some ids go out as texts, as the server sends them.
    auto build = [&](auto&& self, int parent) -> Json {
        Json list = Json::array();
        for (auto const& node : nodes) {
            if (node.parent_id != parent)
                continue;
            Json entry;
            // Ids divisible by 3 are sent as text, so 6 goes out as "6" and 7 as 7.
            if (node.id % 3 == 0)
                entry["id_categoria"] = std::to_string(node.id);
            else
                entry["id_categoria"] = node.id;
            entry["categoria"] = node.name;
            entry["slug"] = slugify(node.name);
            entry["traducoes"] = { { "english", { { "nome", node.english } } },
                { "spanish", { { "categoria", node.spanish } } }, { "portuguese", { { "nome", node.name } } } };
            Json children = self(self, node.id);
            // An even id always gets children, as an empty array when it has none; an odd leaf has
            // no children member at all.
            if (!children.empty() || node.id % 2 == 0)
                entry["children"] = std::move(children);
            list.push_back(std::move(entry));
        }
        return list;
    };
    Json answer;
    answer["categorias"] = build(build, 0);
    return answer;
}

CatalogGenerator::Basics CatalogGenerator::basics(std::size_t index) const
{
    // This Rng depends only on seed, company id and index, with salt 0x5a5a and the odd stream
    // index*2+1, while product() uses 0xa5a5 and index*2+2; so kind and code can be recomputed
    // alone, as product_image does, and draws made in product() never shift them.
    Rng rng(mix64(m_seed ^ mix64(static_cast<std::uint64_t>(m_profile.id) << 32 | 0x5a5a)) ^ mix64(index * 2 + 1));
    Basics b;
    b.kind = rng.index(part_kinds().size());
    auto const& kind = part_kinds()[b.kind];
    // Code is the prefix, a hyphen, the kind's letters and index + 100: with prefix RF, letters XY
    // and index 0 that is RF-XY100, which suffix 0, 1 or 2 turns into RF-XY100A, RF-XY100/2 or RF
    // 100-XY.
    b.codigo = m_profile.code_prefix + "-" + std::string(kind.code_letters) + std::to_string(index + 100);
    int suffix = rng.range(0, 19);
    if (suffix == 0)
        b.codigo += "A";
    else if (suffix == 1)
        b.codigo += "/2";
    else if (suffix == 2)
        b.codigo = m_profile.code_prefix + " " + std::to_string(index + 100) + "-" + std::string(kind.code_letters);
    return b;
}

std::optional<ProductImageSpec> CatalogGenerator::product_image(int product_id, int n, std::size_t count) const
{
    // Valid product ids run from first_product_id to first_product_id + count - 1 and pictures
    // from 1 to 8; anything else gives nullopt. The lower bound is tested before the difference is
    // cast to size_t.
    if (product_id < first_product_id || static_cast<std::size_t>(product_id - first_product_id) >= count || n < 1 || n > 8)
        return std::nullopt;
    auto b = basics(static_cast<std::size_t>(product_id - first_product_id));
    ProductImageSpec spec;
    // product_id * 16 + n keeps each id and picture pair distinct because n stays below 16:
    // picture 2 of id 10 gives 162, picture 1 gives 161.
    spec.seed = mix64(m_seed ^ mix64(static_cast<std::uint64_t>(m_profile.id)) ^ mix64(static_cast<std::uint64_t>(product_id) * 16 + n));
    spec.shape = part_kinds()[b.kind].shape;
    spec.label = b.codigo;
    return spec;
}

Json CatalogGenerator::product(std::size_t index) const
{
    auto const b = basics(index);
    auto const& kind = part_kinds()[b.kind];
    // Every member comes from this one Rng, so the order of draws fixes the output: adding,
    // removing or moving a draw changes every later member of this product, but no other product.
    Rng rng(mix64(m_seed ^ mix64(static_cast<std::uint64_t>(m_profile.id) << 32 | 0xa5a5)) ^ mix64(index * 2 + 2));
    int const id = first_product_id + static_cast<int>(index);
    auto const& p = m_profile;

    // Vehicles first: the title names the main one.
    auto models = vehicle_models();
    // No vehicles when chance(40) holds; otherwise 1 to 3, or 1 to 8 when chance(200) also holds.
    // The same model may be picked twice.
    int app_count = rng.chance(40) ? 0 : rng.range(1, rng.chance(200) ? 8 : 3);
    std::vector<VehicleModel const*> fitted;
    for (int i = 0; i < app_count; ++i)
        fitted.push_back(&pick(rng, models));

    std::string_view qualifier = pick(rng, kind.qualifiers);
    std::string title(kind.title);
    static constexpr std::string_view positions[] = { "DIANTEIRO", "TRASEIRO", "dianteiro", "Traseira" };
    static constexpr std::string_view sides[] = { "ESQUERDO", "DIREITO", "AMBOS OS LADOS", "lado esquerdo" };
    std::string posicao, lado;
    if (kind.has_position) {
        posicao = pick(rng, positions);
        if (rng.chance(500))
            lado = pick(rng, sides);
        // The title uses Dianteira or Traseira from the first letter of posicao, whatever its
        // spelling in the posicao member.
        title += posicao.starts_with("D") || posicao.starts_with("d") ? " Dianteira" : " Traseira";
    }
    title += " " + std::string(qualifier);
    if (!fitted.empty() && rng.chance(600)) {
        std::string model(fitted.front()->model);
        // Lower-cases all but the first character, so ABC becomes Abc.
        for (std::size_t i = 1; i < model.size(); ++i) {
            if (model[i] >= 'A' && model[i] <= 'Z')
                model[i] = static_cast<char>(model[i] - 'A' + 'a');
        }
        title += " " + model;
    }
    if (rng.chance(30))
        title = "  " + title + " "; // stray blanks, trimmed by the reader

    // Usually the first brand; otherwise one of index 1 to size - 1. The optional second brand
    // wraps with the modulo, so with three brands index 2 adds brand 0.
    std::size_t brand_index = rng.chance(150) ? 1 + rng.index(p.brands.size() - 1) : 0;
    std::string catalogo = p.brands[brand_index];
    if (rng.chance(50))
        catalogo += ", " + p.brands[(brand_index + 1) % p.brands.size()];

    // Category names and ids travel as comma lists in the same order.
    auto const* leaf = &category_nodes()[0];
    for (auto const& node : category_nodes()) {
        if (node.id == kind.category_id)
            leaf = &node;
    }
    std::string categoria(leaf->name);
    std::string categoria_id = std::to_string(leaf->id);
    // Forms 0-7 append the parent's name and id; forms 0-1 put an empty item in the ids, so leaf
    // 12 with parent 3 gives "12, ,3" instead of "12, 3".
    int category_form = rng.range(0, 99);
    if (category_form < 8) {
        for (auto const& node : category_nodes()) {
            if (node.id == leaf->parent_id) {
                categoria += ", " + std::string(node.name);
                categoria_id += category_form < 2 ? ", ," + std::to_string(node.id) : ", " + std::to_string(node.id);
            }
        }
    }

    Json product;
    product["id"] = id;
    // The bare number is index + 4000 and ignores the code from basics, while the slug always uses
    // that code.
    if (rng.chance(10))
        product["codigo"] = static_cast<int>(index + 4000); // a bare number, read as its decimal text
    else
        product["codigo"] = rng.chance(20) ? " " + b.codigo + " " : b.codigo;
    product["titulo"] = title;
    product["slug"] = slugify(title + " " + b.codigo);
    product["catalogo"] = catalogo;
    product["categoria"] = categoria;
    product["categoria_id"] = categoria_id;

    // Forms 0-5 make a release with year catalogue_year or the next; form 0 gets only year and
    // month, and other odd forms pad the day: month 4 and day 7 give -4-07 for form 3 and -4-7 for
    // form 2. The month is never padded.
    int status = rng.range(0, 99);
    if (status < 6) {
        static constexpr std::string_view spellings[] = { "lancamento", "Lancamento", "LANCAMENTO" };
        product["status"] = pick(rng, spellings);
        int month = rng.range(1, 12);
        int day = rng.range(1, 28);
        if (status == 0)
            product["lancamentoate"] = std::to_string(catalogue_year) + "-" + std::to_string(month); // incomplete date
        else
            product["lancamentoate"] = std::to_string(catalogue_year + rng.range(0, 1)) + "-" + std::to_string(month) + "-"
                + (status % 2 ? two_digits(day) : std::to_string(day));
    } else {
        product["status"] = "ativo";
    }
    if (!posicao.empty())
        product["posicao"] = posicao;
    if (!lado.empty())
        product["lado"] = lado;
    if (rng.chance(100))
        product["flag"] = "PROMOÇÃO";
    product["situacao"] = rng.chance(50) ? "Sob encomenda" : "Em estoque";
    if (rng.chance(200))
        product["caracteristicas"] = "Material: " + std::string(qualifier) + "; Peso: " + std::to_string(rng.range(1, 90) * 50) + " g";
    product["texto"] = description_html(rng, title, p.brands[brand_index], qualifier);

    auto competitors = competitor_brands();
    std::string own_code = alnum_code(rng, 5);
    // 0-3 an empty text, 4-7 two competitor codes as a comma list, 8-9 codes wrapped in HTML.
    int equivalence_form = rng.range(0, 9);
    if (equivalence_form < 4)
        product["equivalencia"] = "";
    else if (equivalence_form < 8)
        product["equivalencia"] = std::string(pick(rng, competitors).prefix) + own_code + ", " + std::string(pick(rng, competitors).prefix)
            + alnum_code(rng, 4);
    else
        product["equivalencia"] = "<p><strong>" + std::string(pick(rng, competitors).prefix) + own_code + "</strong>, <em>"
            + alnum_code(rng, 6) + "</em></p>";

    // Pictures: most products have one to three, some none, some share another's address.
    Json images = Json::array();
    std::string folder = "products/" + std::to_string(p.id) + "/" + std::to_string(id) + "/";
    // 0-4 give an empty array, 5 drops the member entirely through the check further down, 6-8
    // reuse an earlier product's picture, and 9 and up, or 6-8 for index 0, make new pictures.
    int image_form = rng.range(0, 99);
    if (image_form < 6) {
        // none
    } else if (image_form < 9 && index > 0) {
        // rng.index(index) chooses a product before this one, which is why index 0 is excluded.
        auto other = std::to_string(first_product_id + static_cast<int>(rng.index(index)));
        images.push_back({ { "webp", media("products/" + std::to_string(p.id) + "/" + other + "/1.webp") },
            { "imagem", media("products/" + std::to_string(p.id) + "/" + other + "/1.jpg") } });
    } else {
        int count = rng.range(1, rng.chance(300) ? 3 : 1);
        for (int n = 1; n <= count; ++n) {
            auto stem = folder + std::to_string(n);
            // 0-5 webp plus jpg, 6-7 an empty webp with a png, 8-9 only a jpg with blanks around
            // it.
            int format = rng.range(0, 9);
            if (format < 6)
                images.push_back({ { "webp", media(stem + ".webp") }, { "imagem", media(stem + ".jpg") } });
            else if (format < 8)
                images.push_back({ { "webp", "" }, { "imagem", media(stem + ".png") } });
            else
                images.push_back({ { "imagem", " " + media(stem + ".jpg") + " " } });
        }
        if (rng.chance(20))
            images.push_back(images.front()); // the same address twice
    }
    if (image_form != 5)
        product["produtos_imagens"] = std::move(images);

    Json apps = Json::array();
    // Application ids are id * 10 + i; with at most 8 vehicles they never reach the next product's
    // range.
    for (std::size_t i = 0; i < fitted.size(); ++i)
        apps.push_back(application(rng, id * 10 + static_cast<int>(i), *fitted[i]));
    product["produtos_aplicacoes"] = std::move(apps);

    Json oem = Json::array();
    // Only the first two vehicles can get OEM codes, each only when chance(600) holds.
    for (std::size_t i = 0; i < fitted.size() && i < 2; ++i) {
        if (!rng.chance(600))
            continue;
        std::string codes = alnum_code(rng, 3) + std::to_string(rng.range(100, 999)) + alnum_code(rng, 4);
        if (rng.chance(400))
            codes += ", " + alnum_code(rng, 10);
        oem.push_back({ { "codigo", codes }, { "montadora_nome", fitted[i]->maker }, { "montadora_tipo", "MONTADORA" } });
    }
    product["oem"] = std::move(oem);

    // Builds 0 to max competitor entries; ocultar_nome is the text 1 or 0, with
    // chance(hidden_per_mille) choosing 1.
    auto references = [&](int max, int hidden_per_mille) {
        Json list = Json::array();
        int count = rng.range(0, max);
        for (int i = 0; i < count; ++i) {
            auto const& brand = pick(rng, competitors);
            std::string codes = std::string(brand.prefix) + std::to_string(rng.range(10, 9999));
            if (rng.chance(300))
                codes += "," + std::string(brand.prefix) + std::to_string(rng.range(10, 9999));
            list.push_back({ { "codigo", codes }, { "nome", brand.name }, { "ocultar_nome", rng.chance(hidden_per_mille) ? "1" : "0" } });
        }
        return list;
    };
    product["referencia_cruzada"] = references(2, 250);
    product["concorrentecodigos"] = references(2, 150);

    Json extras = Json::array();
    // The warranty entry is left out when chance(300) holds; Material is always present, weight
    // only sometimes and with a decimal comma such as 12,5.
    if (!rng.chance(300)) {
        static constexpr std::string_view warranty_titles[] = { "Garantia", "garantia", "GARANTIA" };
        extras.push_back({ { "titulo", pick(rng, warranty_titles) },
            { "texto", rng.chance(500) ? "12 meses contra defeitos de fabricação" : "6 meses após a instalação" } });
    }
    extras.push_back({ { "titulo", "Material" }, { "texto", std::string(qualifier) } });
    if (rng.chance(300))
        extras.push_back({ { "titulo", "Peso (kg)" }, { "texto", std::to_string(rng.range(1, 30)) + "," + std::to_string(rng.range(0, 9)) } });
    product["produtos_adicionais"] = std::move(extras);

    Json manuals = Json::array();
    if (rng.chance(120)) {
        int count = rng.range(1, 2);
        for (int n = 1; n <= count; ++n) {
            // Manual files sit under the company and product ids, numbered 1 or 2; the name, when
            // present, uses one of three keys.
            Json manual { { "pdf", media("manuals/" + std::to_string(p.id) + "/" + std::to_string(id) + "/" + std::to_string(n) + ".pdf") } };
            switch (rng.range(0, 3)) {
            case 0: manual["nome_customizado"] = "Manual de instalação " + b.codigo; break;
            case 1: manual["original"] = "ficha-tecnica-" + slugify(b.codigo) + ".pdf"; break;
            case 2: manual["nome"] = "Catálogo técnico"; break;
            default: break; // no name: shown by position
            }
            manual["pdf_tipo"] = n == 1 ? "Manual de instalação" : "Ficha técnica";
            manuals.push_back(std::move(manual));
        }
    }
    product["produtos_pdf"] = std::move(manuals);

    if (rng.chance(80)) {
        // Every way a video is referred to: bare ids, watch, short and embed addresses, the
        // same video twice, a trailing comma, and a host that is not the video service.
        auto main_id = video_id(rng);
        // The list always holds the watch address of main_id; the video member then repeats that
        // id bare or short, lists other ids with a trailing comma, mixes an embed address with
        // another host, or is absent.
        product["produtos_videos"] = Json::array({ { { "url", "https://www.youtube.com/watch?v=" + main_id } } });
        switch (rng.range(0, 4)) {
        case 0: product["video"] = main_id; break;
        case 1: product["video"] = video_id(rng) + ", youtu.be/" + video_id(rng) + ","; break;
        case 2: product["video"] = "https://www.youtube.com/embed/" + video_id(rng) + ", https://vimeo.com/" + std::to_string(rng.range(1000, 99999)); break;
        case 3: product["video"] = "https://youtu.be/" + main_id; break;
        default: break;
        }
    }

    // 0-49 give a list, 0-14 with a second entry that uses url instead of link; 50-54 give a text;
    // 55 and up leave the member out.
    int links_form = rng.range(0, 99);
    if (links_form < 50) {
        Json links = Json::array();
        links.push_back({ { "link", "https://loja." + p.slug + ".example.com.br/produto/" + slugify(b.codigo) }, { "loja", "Loja oficial" } });
        if (links_form < 15)
            links.push_back({ { "url", "https://www.mercadolivre.com.br/p/" + slugify(b.codigo) }, { "loja", pick(rng, stores()) } });
        product["links_compras"] = std::move(links);
    } else if (links_form < 55) {
        product["links_compras"] = "Consulte revendedores autorizados"; // a text: no buy links
    }

    // 0-4 give a number, 4 for a jogo unit and 1 otherwise; 5-7 an even count as text from 2 to 8;
    // 8 the text 0; 9 an empty text.
    int pieces = rng.range(0, 9);
    if (pieces < 5)
        product["pecas"] = std::string(kind.unit) == "jogo" ? 4 : 1;
    else if (pieces < 8)
        product["pecas"] = std::to_string(rng.range(1, 4) * 2);
    else
        product["pecas"] = pieces == 8 ? "0" : "";
    product["pecas_tipo"] = kind.unit;

    Json categories_pt = Json::array({ { { "id_categoria", leaf->id }, { "nome", leaf->name }, { "slug", slugify(leaf->name) } } });
    Json translations;
    std::string spanish_title = std::string(kind.spanish) + " " + std::string(qualifier);
    std::string english_title = std::string(kind.english) + " " + std::string(qualifier);
    // Reads product["texto"], so it must stay after the description is set. Portuguese is always
    // present; English and Spanish are each dropped now and then.
    translations["portuguese"] = { { "titulo", title }, { "descricao", product["texto"] }, { "categorias", categories_pt } };
    if (!rng.chance(100)) {
        translations["english"] = { { "titulo", english_title },
            { "descricao", "<p><strong>" + english_title + "</strong> made to the vehicle's original standard.</p>" },
            { "categorias", Json::array({ { { "id_categoria", leaf->id }, { "nome", leaf->english }, { "slug", slugify(leaf->english) } } }) } };
    }
    if (!rng.chance(150)) {
        translations["spanish"] = { { "titulo", spanish_title },
            { "descricao", "<p><strong>" + spanish_title + "</strong> fabricado según la especificación original.</p>" },
            { "categorias", Json::array({ { { "id_categoria", leaf->id }, { "nome", leaf->spanish }, { "slug", slugify(leaf->spanish) } } }) } };
    }
    product["traducoes"] = std::move(translations);

    // Extra keyword members, searched only.
    if (rng.chance(120)) {
        static constexpr std::string_view names[] = { "tags", "marcadores", "palavra_chave", "palavras_chave", "keywords",
            "keyword", "termos", "termos_busca", "search_terms", "como_funciona", "equivalenciashow", "codigos_antigos",
            "relacionados", "acompanha", "opcionais" };
        // The same name may be picked twice, in which case the second value replaces the first.
        int count = rng.range(1, 2);
        for (int i = 0; i < count; ++i)
            product[std::string(pick(rng, names))] = keyword_member(rng, b.codigo, kind.title);
    }
    // Set after the position block, so it replaces any lado chosen there.
    if (rng.chance(20))
        product["lado"] = nullptr; // members may arrive as null
    return product;
}

// Writes products one at a time, so only one product's JSON is held at once. dump(-1) gives
// compact text, ensure_ascii false keeps UTF-8 as is, and the strict handler makes dump throw on
// invalid UTF-8 instead of replacing it; both totals equal count.
void CatalogGenerator::write_products_answer(std::ostream& out, std::size_t count) const
{
    out << "{\"products\":[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            out << ',';
        out << product(i).dump(-1, ' ', false, Json::error_handler_t::strict);
    }
    out << "],\"total_produtos\":" << count << ",\"total\":" << count << "}";
}

}
