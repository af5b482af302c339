/*
 * Runs the catalogue server in process and checks its HTTP behaviour: the catalogue, plate, login
 * and registration routes, fault injection and the control routes, media files, the signed update
 * feed, hostile requests and TLS. CatalogServerTest starts one server per suite on a thread and
 * resets it through /__control/reset before each test, so a test may change faults, users,
 * catalogues or the feed without affecting the next. Most tests are tables of cases checked in one
 * loop, each giving a status and a predicate on the parsed body. The TLS test starts a server of
 * its own.
 */
#include "catalog_server.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <thread>
#include <unistd.h>

using namespace zelvo::catalog_server;
using namespace catalog_server_tests;

namespace {

// Forty characters, the same length as the forged token of forty 'f's below, so the 403 case
// differs from the accepted one only in value.
std::string const token = "0123456789abcdef0123456789abcdef01234567";

// One server per test suite, on a free port of the loopback interface.
class CatalogServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Port 0 makes bind choose a free port and return it. "0.3.13" is the running version the
        // update feed starts from, and 120 is the catalogue size the rodaforte checks expect.
        ServerOptions options;
        options.port = 0;
        options.api_path = "/api";
        options.api_token = token;
        options.feed_path = "/updates/latest.json";
        options.products = 120;
        options.users_file = CATALOG_SERVER_DEFAULT_USERS;
        options.signing_key_file = CATALOG_SERVER_DEFAULT_SIGNING_KEY;
        options.app_version = "0.3.13";
        options.log_requests = false;
        // Held through plain pointers because the server and its thread are built once and must
        // outlive each test; TearDownTestSuite frees both.
        s_server = new CatalogServer(options);
        s_port = s_server->bind();
        s_thread = new std::thread([] { s_server->run(); });
    }

    static void TearDownTestSuite()
    {
        // run blocks until stop is called, so stop must come before join, and the thread must be
        // joined before the server it uses is deleted.
        s_server->stop();
        s_thread->join();
        delete s_thread;
        delete s_server;
    }

    // Fails the test unless the reset answers 200.
    void SetUp() override { control("/__control/reset", "{}"); }

    static httplib::Client client()
    {
        // A fresh client on each call; tests that send several requests keep one.
        httplib::Client c("127.0.0.1", s_port);
        // Generous: a registration hashes its password with Argon2 (64 MiB), which takes
        // seconds when the tests run beside a build.
        c.set_read_timeout(30);
        return c;
    }

    // Posts a control request and asserts a 200 answer; a failing ASSERT leaves only this helper,
    // while gtest still records the failure against the calling test.
    static void control(std::string const& path, std::string const& body)
    {
        auto result = client().Post(path, body, "application/json");
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << path << " " << result->body;
    }

    static std::string api(std::string const& path) { return "/api" + path; }

    static inline CatalogServer* s_server = nullptr;
    static inline std::thread* s_thread = nullptr;
    static inline int s_port = 0;
};

// Parses without exceptions, so a body that is not JSON gives a discarded value the caller can
// test; the result must hold an answer.
Json body_json(httplib::Result const& result)
{
    return Json::parse(result->body, nullptr, false);
}

}

TEST_F(CatalogServerTest, CatalogueRoutesAnswerAsTheProgramExpects)
{
    // The company filter ignores case ("RodaForte"); an unknown company answers 200 with empty
    // data, a missing company answers 400, and the single-slash "/companies/list" form gives 404.
    // Media paths with "..", an unknown product or an unknown file name each give a JSON 404.
    struct Case {
        std::string path;
        int status;
        std::function<bool(Json const&)> check;
    } const cases[] = {
        { api("/companies//list/" + token + "?company=rodaforte"), 200,
            [](Json const& j) { return j.is_array() && j.size() == 1 && j[0]["slug"] == "rodaforte" && j[0]["total_produtos"] == 120; } },
        { api("/companies//list/" + token + "?company=RodaForte"), 200, [](Json const& j) { return j.size() == 1; } },
        { api("/companies//list/" + token + "?company=serrazul"), 200, [](Json const& j) { return j[0]["ForceLogin"] == "S"; } },
        { api("/companies//list/" + token + "?company=nobody"), 200, [](Json const& j) { return j == Json::array(); } },
        { api("/companies/list/" + token + "?company=rodaforte"), 404, [](Json const& j) { return j.contains("message"); } },
        { api("/companies//list/" + std::string(40, 'f') + "?company=rodaforte"), 403,
            [](Json const& j) { return j["message"] == "Token inválido ou inativo."; } },
        { api("/companies//list/" + token), 400, [](Json const& j) { return j.contains("message"); } },
        { api("/categories/" + token + "?company=rodaforte"), 200,
            [](Json const& j) { return j["categorias"].is_array() && !j["categorias"].empty() && j["categorias"][0].contains("traducoes"); } },
        { api("/categories/" + token + "?company=nobody"), 200, [](Json const& j) { return j["categorias"] == Json::array(); } },
        { api("/products/" + token + "?company=rodaforte"), 200,
            [](Json const& j) { return j["products"].size() == 120 && j["total_produtos"] == 120 && j["total"] == 120; } },
        { api("/products/" + token + "?company=ipiranga"), 200, [](Json const& j) { return j["products"].size() == 150; } },
        { api("/products/" + token + "?company=nobody"), 200, [](Json const& j) { return j["products"] == Json::array(); } },
        { api("/"), 200, [](Json const& j) { return j["status"] == "ok"; } },
        { api(""), 200, [](Json const& j) { return j["status"] == "ok"; } },
        { api("/nothing/" + token), 404, [](Json const& j) { return j["message"] == "Rota não encontrada."; } },
        { "/elsewhere", 404, [](Json const& j) { return j.contains("message"); } },
        { "/media/products/101/../../../etc/passwd", 404, [](Json const& j) { return j.contains("message"); } },
        { "/media/products/101/99999999/1.webp", 404, [](Json const& j) { return j.contains("message"); } },
        { "/media/companies/101/secret.png", 404, [](Json const& j) { return j.contains("message"); } },
    };
    // Every answer, errors included, must carry the "*" allow-origin header and a JSON body.
    auto c = client();
    for (auto const& test : cases) {
        SCOPED_TRACE(test.path);
        auto result = c.Get(test.path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, test.status);
        EXPECT_EQ(result->get_header_value("Access-Control-Allow-Origin"), "*");
        auto json = body_json(result);
        ASSERT_FALSE(json.is_discarded()) << result->body;
        EXPECT_TRUE(test.check(json)) << result->body.substr(0, 400);
    }
}

// The preflight must answer 204 with allow-origin "*", and its allowed headers must name "Accept"
// even though the request lists it in lower case.
TEST_F(CatalogServerTest, PreflightAllowsThePagesPlateRequest)
{
    httplib::Headers headers = { { "Origin", "app://localhost" }, { "Access-Control-Request-Method", "GET" },
        { "Access-Control-Request-Headers", "accept" } };
    auto result = client().Options(api("/plate/ABC1D23/" + token + "?company=rodaforte"), headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 204);
    EXPECT_EQ(result->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_NE(result->get_header_value("Access-Control-Allow-Headers").find("Accept"), std::string::npos);
}

TEST_F(CatalogServerTest, PlateAnswersCoverSuccessAndFailureShapes)
{
    // Plates match regardless of case and hyphen, as "abc-1d23" shows. An "erro" answer may still
    // come with HTTP 200, with or without a message; one plate gives 500, and a plate too short to
    // be valid gives 400. Each plate's answer is fixed, so the checks name exact fields.
    struct Case {
        char const* plate;
        int status;
        char const* json_status;
        std::function<bool(Json const&)> check;
    } const cases[] = {
        { "abc-1d23", 200, "ok", [](Json const& j) { return j["veiculo"]["modelo"] == "GOL" && j["veiculo"]["cilindradas"] == "1598"; } },
        { "BRA2E19", 200, "ok", [](Json const& j) { return j["veiculo"]["anoModelo"] == 2012 && !j["veiculo"].contains("montadora"); } },
        { "XYZ9876", 200, "ok", [](Json const& j) { return j["veiculo"]["extra"]["cilindradas"] == 999; } },
        { "NOP0000", 200, "erro", [](Json const& j) { return j["message"].is_string(); } },
        { "ZZZ9Z99", 200, "erro", [](Json const& j) { return !j.contains("message"); } },
        { "OKX0A00", 200, "ok", [](Json const& j) { return !j.contains("veiculo"); } },
        { "ERR5A00", 500, "erro", [](Json const&) { return true; } },
        { "QQQ1Q11", 200, "erro", [](Json const& j) { return j["message"].is_string(); } },
        { "AB-12", 400, "erro", [](Json const&) { return true; } },
    };
    auto c = client();
    for (auto const& test : cases) {
        SCOPED_TRACE(test.plate);
        auto result = c.Get(api("/plate/" + std::string(test.plate) + "/" + token + "?company=rodaforte"));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, test.status);
        auto json = body_json(result);
        EXPECT_EQ(json["status"], test.json_status);
        EXPECT_TRUE(test.check(json)) << result->body;
    }
}

TEST_F(CatalogServerTest, RegistrationAndLoginFollowTheStatusesTheProgramMaps)
{
    // The steps run in order and build on each other: the first registers Joana and later steps
    // log in as her. The company goes both in a header and in the query.
    auto c = client();
    httplib::Headers company = { { "Company", "ipiranga" } };
    auto post = [&](std::string const& action, std::string const& body) {
        return c.Post(api("/auth/" + action + "/" + token + "?company=ipiranga").c_str(), company, body, "application/json");
    };
    struct Step {
        char const* action;
        std::string body;
        int status;
        char const* message; // empty: the answer must carry a user
    } const steps[] = {
        { "register", R"({"nome":"Joana","email":"joana@example.com","senha":"segredo1","telefone":"1199","setor":"Compras"})", 201, "" },
        { "register", R"({"nome":"Outra","email":" JOANA@example.com ","senha":"segredo2","telefone":"1","setor":"x"})", 409,
            "Este e-mail já está cadastrado." },
        { "register", R"({"nome":"  ","email":"a@b.co","senha":"segredo","telefone":"1","setor":"x"})", 400,
            "Campos obrigatórios ausentes: nome." },
        { "register", R"({"nome":"A","email":"sem-arroba","senha":"segredo","telefone":"1","setor":"x"})", 400, "E-mail inválido." },
        { "register", R"({"nome":7,"email":"a@b.co","senha":"segredo","telefone":"1","setor":"x"})", 400, "O campo \"nome\" deve ser um texto." },
        { "login", R"({"email":"joana@example.com","senha":"segredo1"})", 200, "" },
        { "login", R"({"email":"joana@example.com","senha":"errada"})", 401, "E-mail ou senha inválidos." },
        { "login", R"({"email":"ninguem@example.com","senha":"segredo1"})", 401, "E-mail ou senha inválidos." },
        { "login", R"({"email":"joana@example.com"})", 400, "Informe e-mail e senha." },
        { "login", R"({"email": "joana@ex)", 400, "Corpo da requisição inválido: envie um objeto JSON." },
        { "login", R"(["joana"])", 400, "Corpo da requisição inválido: envie um objeto JSON." },
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.body);
        auto result = post(step.action, step.body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, step.status);
        auto json = body_json(result);
        if (*step.message)
            EXPECT_EQ(json["message"], step.message);
        else
            EXPECT_EQ(json["user"]["email"], "joana@example.com");
        EXPECT_EQ(result->body.find("segredo"), std::string::npos) << "a password came back";
    }
    // The users of one company are not users of another.
    auto other = c.Post(api("/auth/login/" + token + "?company=rodaforte").c_str(), R"({"email":"joana@example.com","senha":"segredo1"})",
        "application/json");
    // The same credentials under rodaforte must give 401, since users belong to one company.
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 401);
    // The demo users file is loaded.
    auto demo = c.Post(api("/auth/login/" + token + "?company=serrazul").c_str(),
        R"({"email":"demo@serrazul.example.com.br","senha":"demo1234"})", "application/json");
    ASSERT_TRUE(demo);
    // The demo user comes from the users file named in SetUpTestSuite.
    EXPECT_EQ(demo->status, 200);
    auto wrong_method = c.Get(api("/auth/login/" + token + "?company=serrazul"));
    ASSERT_TRUE(wrong_method);
    // A GET on an auth route must answer 405.
    EXPECT_EQ(wrong_method->status, 405);
}

TEST_F(CatalogServerTest, FaultsAreInjectedPerRouteAndCounted)
{
    auto c = client();
    auto products = api("/products/" + token + "?company=rodaforte");

    // "times":1 limits the fault to one request; the next answers normally, and its body is kept
    // for the chunked comparison.
    control("/__control/fault", R"({"route":"products","mode":"status","status":503,"times":1})");
    auto failed = c.Get(products);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 503);
    auto recovered = c.Get(products);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->status, 200) << "the fault was for one request only";
    auto const whole = recovered->body;

    // A malformed answer keeps status 200 but its body is not JSON; the categories route,
    // untouched by a products fault, still answers JSON.
    control("/__control/fault", R"({"route":"products","mode":"malformed"})");
    auto malformed = c.Get(products);
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->status, 200);
    EXPECT_TRUE(Json::parse(malformed->body, nullptr, false).is_discarded());
    auto categories = c.Get(api("/categories/" + token + "?company=rodaforte"));
    ASSERT_TRUE(categories);
    EXPECT_FALSE(Json::parse(categories->body, nullptr, false).is_discarded()) << "other routes are untouched";

    control("/__control/fault", R"({"route":"products","mode":"chunked"})");
    auto chunked = c.Get(products);
    ASSERT_TRUE(chunked);
    // Chunked transfer omits Content-Length but must deliver the same bytes as the normal answer.
    EXPECT_FALSE(chunked->has_header("Content-Length"));
    EXPECT_EQ(chunked->body, whole);

    control("/__control/fault", R"({"route":"products","mode":"drop"})");
    auto dropped = c.Get(products);
    // A dropped connection must give httplib no result at all.
    EXPECT_FALSE(dropped) << "a dropped connection must not look like an answer";

    control("/__control/fault", R"({"route":"products","mode":"endless"})");
    auto endless_client = client();
    endless_client.set_read_timeout(1);
    std::size_t received = 0;
    // The receiver stops the transfer after 2,000 bytes by returning false, and the one-second
    // read timeout bounds the wait; either way no result comes back, but some bytes must have
    // arrived.
    auto endless = endless_client.Get(products, [&](char const*, std::size_t length) {
        received += length;
        return received < 2000;
    });
    EXPECT_FALSE(endless) << "the body never ends";
    EXPECT_GT(received, 0u);

    // The route "*" delays every route, the health check included; 300 ms is the least time the
    // request may take.
    control("/__control/fault", R"({"route":"*","mode":"delay","delayMs":300})");
    auto started = std::chrono::steady_clock::now();
    auto delayed = c.Get(api("/"));
    ASSERT_TRUE(delayed);
    EXPECT_EQ(delayed->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));

    // Each malformed control body must get 400 with a message containing its complaint word: an
    // unknown route, an unknown mode, a status of 42, a times of 0 and broken JSON.
    struct Bad {
        char const* body;
        char const* complaint;
    } const bad[] = {
        { R"({"route":"nowhere","mode":"drop"})", "unknown route" },
        { R"({"route":"products","mode":"explode"})", "unknown fault mode" },
        { R"({"route":"products","mode":"status","status":42})", "status" },
        { R"({"route":"products","times":0})", "times" },
        { "[1,2", "JSON" },
    };
    for (auto const& b : bad) {
        auto result = c.Post("/__control/fault", b.body, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << b.body;
        EXPECT_NE(result->body.find(b.complaint), std::string::npos) << result->body;
    }
}

TEST_F(CatalogServerTest, ControlChangesVersionAndCatalogueWhileRunning)
{
    auto c = client();
    auto company = [&] { return body_json(c.Get(api("/companies//list/" + token + "?company=rodaforte")))[0]; };
    // The version starts as the number 3; the control route stores "4" as sent, as text, and a
    // null member such as "capa" removes that member from the record.
    EXPECT_EQ(company()["versao"], 3);
    auto before = c.Get(api("/products/" + token + "?company=rodaforte"))->body;

    control("/__control/company/rodaforte", R"({"versao":"4","ForceLogin":"S","capa":null})");
    // Replaces the catalogue with 30 products from seed 7; the company record's total follows it.
    control("/__control/catalog/rodaforte", R"({"products":30,"seed":7})");
    auto changed = company();
    EXPECT_EQ(changed["versao"], "4");
    EXPECT_EQ(changed["ForceLogin"], "S");
    EXPECT_FALSE(changed.contains("capa"));
    EXPECT_EQ(changed["total_produtos"], 30);
    auto after = body_json(c.Get(api("/products/" + token + "?company=rodaforte")));
    EXPECT_EQ(after["products"].size(), 30u);
    // Compares the new answer with the start of the old one at the same length, so the new
    // catalogue must not just be a prefix of the old.
    EXPECT_NE(after.dump(), before.substr(0, after.dump().size()));

    auto missing = c.Post("/__control/company/nobody", "{}", "application/json");
    ASSERT_TRUE(missing);
    // An unknown company must give 404, and a negative product count 400.
    EXPECT_EQ(missing->status, 404);
    auto negative = c.Post("/__control/catalog/rodaforte", R"({"products":-1})", "application/json");
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->status, 400);
}

TEST_F(CatalogServerTest, PicturesAndManualsAreServedAsRealFiles)
{
    auto c = client();
    auto products = body_json(c.Get(api("/products/" + token + "?company=rodaforte")))["products"];
    // Finds the first product whose first picture has a WebP address; the test fails if none of
    // the 120 has one.
    std::string address;
    for (auto const& product : products) {
        if (product.contains("produtos_imagens") && !product["produtos_imagens"].empty() && product["produtos_imagens"][0].value("webp", "") != "") {
            address = product["produtos_imagens"][0]["webp"];
            break;
        }
    }
    ASSERT_FALSE(address.empty());
    auto prefix = "http://127.0.0.1:" + std::to_string(s_port);
    // Media addresses are absolute and built on the server's own address, so the prefix is cut off
    // to get the path to request; a WebP file starts with "RIFF".
    ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
    auto picture = c.Get(address.substr(prefix.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/webp");
    EXPECT_EQ(picture->body.substr(0, 4), "RIFF");

    // Each media file must carry its content type and begin with its format's file signature.
    struct Case {
        char const* path;
        char const* type;
        std::string magic;
    } const cases[] = {
        { "/media/companies/101/logo.png", "image/png", "\x89PNG" },
        { "/media/companies/102/capa.jpg", "image/jpeg", "\xff\xd8\xff" },
        { "/media/companies/101/icon.png", "image/png", "\x89PNG" },
        { "/media/products/101/10001/1.jpg", "image/jpeg", "\xff\xd8\xff" },
        { "/media/manuals/101/10001/1.pdf", "application/pdf", "%PDF" },
    };
    for (auto const& test : cases) {
        auto result = c.Get(test.path);
        ASSERT_TRUE(result) << test.path;
        EXPECT_EQ(result->status, 200) << test.path;
        EXPECT_EQ(result->get_header_value("Content-Type"), test.type) << test.path;
        EXPECT_EQ(result->body.substr(0, test.magic.size()), test.magic) << test.path;
    }
}

TEST_F(CatalogServerTest, UpdateFeedOffersASignedNewerRelease)
{
    auto c = client();
    std::ifstream settings_file(CATALOG_SERVER_DEFAULT_SETTINGS);
    auto settings = nlohmann::json::parse(settings_file);
    // The settings hold the public key file in base64; decoding gives the key file text that
    // read_public_key parses.
    auto key_file = base64_decode(settings["updaterPublicKey"].get<std::string>());
    ASSERT_TRUE(key_file);
    auto key = read_public_key(std::string(key_file->begin(), key_file->end()));
    ASSERT_TRUE(key);
    auto prefix = "http://127.0.0.1:" + std::to_string(s_port);

    // An entry's url is absolute under the same server, and its signature is the base64 of the
    // .minisig text. The entry passes only if the package downloads with 200 and the signature
    // verifies against its bytes.
    auto fetch_and_verify = [&](Json const& entry) {
        auto url = entry["url"].get<std::string>();
        auto package = c.Get(url.substr(prefix.size()));
        auto signature = base64_decode(entry["signature"].get<std::string>());
        if (!package || package->status != 200 || !signature)
            return false;
        std::vector<std::uint8_t> bytes(package->body.begin(), package->body.end());
        return minisign_verifies(*key, std::string(signature->begin(), signature->end()), bytes);
    };

    auto feed = body_json(c.Get("/updates/latest.json"));
    // The running version is 0.3.13, so the offered release is the next patch, 0.3.14.
    EXPECT_EQ(feed["version"], "0.3.14");
    EXPECT_TRUE(feed["notes"].is_string());
    EXPECT_TRUE(feed["pub_date"].is_string());
    ASSERT_TRUE(feed["platforms"].contains("windows-x86_64"));
    ASSERT_TRUE(feed["platforms"].contains("linux-x86_64"));
    EXPECT_TRUE(fetch_and_verify(feed["platforms"]["windows-x86_64"]));
    EXPECT_TRUE(fetch_and_verify(feed["platforms"]["linux-x86_64"]));

    // The version given here replaces the offered one; the signatures still parse but must not
    // verify.
    control("/__control/feed", R"({"mode":"bad-signature","version":"0.4.0"})");
    feed = body_json(c.Get("/updates/latest.json"));
    EXPECT_EQ(feed["version"], "0.4.0");
    EXPECT_FALSE(fetch_and_verify(feed["platforms"]["linux-x86_64"]));

    control("/__control/feed", R"({"mode":"legacy"})");
    feed = body_json(c.Get("/updates/latest.json"));
    auto legacy_signature = base64_decode(feed["platforms"]["linux-x86_64"]["signature"].get<std::string>());
    ASSERT_TRUE(legacy_signature);
    auto legacy_text = std::string(legacy_signature->begin(), legacy_signature->end());
    // The .minisig text's first line is a comment and its second is the base64 signature, which
    // must decode to 74 bytes.
    auto legacy_line = legacy_text.substr(legacy_text.find('\n') + 1);
    auto legacy_blob = base64_decode(legacy_line.substr(0, legacy_line.find('\n')));
    ASSERT_TRUE(legacy_blob && legacy_blob->size() == 74);
    EXPECT_EQ((*legacy_blob)[1], 'd') << "legacy signatures are marked \"Ed\"";
    EXPECT_TRUE(fetch_and_verify(feed["platforms"]["linux-x86_64"]));

    control("/__control/feed", R"({"mode":"flat"})");
    feed = body_json(c.Get("/updates/latest.json"));
    // The flat feed puts url and signature at the top level, so the whole document is passed as
    // the entry.
    EXPECT_FALSE(feed.contains("platforms"));
    EXPECT_TRUE(fetch_and_verify(feed));

    control("/__control/feed", R"({"mode":"missing"})");
    EXPECT_EQ(c.Get("/updates/latest.json")->status, 404);
}

TEST_F(CatalogServerTest, HostileRequestsGetClearErrorsAndTheServerStaysUp)
{
    auto c = client();
    // 2 << 20 is 2 MiB of 'x'.
    auto huge = c.Post(api("/auth/login/" + token + "?company=rodaforte").c_str(), std::string(2 << 20, 'x'), "application/json");
    // Refused either with 413 or by closing before the whole body is read; never taken in.
    EXPECT_TRUE(!huge || huge->status == 413) << huge->status;
    // Encoded NUL, slashes and ".." must not reach a file path; the answer is a plain 404.
    auto weird = c.Get(api("/plate/%00%2F..%2F/" + token));
    ASSERT_TRUE(weird);
    EXPECT_EQ(weird->status, 404);
    // A body of bytes that is neither valid UTF-8 nor JSON must get 400 from the body check.
    auto binary = c.Post(api("/auth/register/" + token + "?company=rodaforte").c_str(), std::string("\xff\xfe\x00{", 4), "application/json");
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->status, 400);
    // The server must still answer after all three requests.
    auto alive = c.Get(api("/"));
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->status, 200);
}

TEST(CatalogServerTls, FeedAndPackagesAreServedOverHttpsWithTheWrittenCertificate)
{
    auto certificate = std::filesystem::temp_directory_path() / ("catalog-server-cert-" + std::to_string(::getpid()) + ".pem");
    // A separate server with both ports at 0; bind picks them, and the certificate it serves is
    // written to tls_certificate_out.
    ServerOptions options;
    options.port = 0;
    options.tls_port = 0;
    options.tls_certificate_out = certificate;
    options.api_token = token;
    options.signing_key_file = CATALOG_SERVER_DEFAULT_SIGNING_KEY;
    options.app_version = "0.3.13";
    options.log_requests = false;
    CatalogServer server(options);
    server.bind();
    ASSERT_GT(server.tls_port(), 0);
    std::thread runner([&] { server.run(); });

    // With the written certificate as the only trusted authority, verification must succeed, and
    // the feed's package addresses must use the https base.
    httplib::SSLClient trusting("127.0.0.1", server.tls_port());
    trusting.set_ca_cert_path(certificate.c_str());
    trusting.enable_server_certificate_verification(true);
    auto feed = trusting.Get("/updates/latest.json");
    ASSERT_TRUE(feed) << httplib::to_string(feed.error());
    EXPECT_EQ(feed->status, 200);
    auto url = Json::parse(feed->body)["platforms"]["windows-x86_64"]["url"].get<std::string>();
    auto base = "https://127.0.0.1:" + std::to_string(server.tls_port());
    ASSERT_EQ(url.rfind(base, 0), 0u) << url;
    auto package = trusting.Get(url.substr(base.size()));
    ASSERT_TRUE(package);
    EXPECT_EQ(package->status, 200);
    // 1u << 20 is one MiB, the size of the package served for windows-x86_64.
    EXPECT_EQ(package->body.size(), 1u << 20);

    // With an authority file that does not exist, verification must fail and no answer come back.
    httplib::SSLClient sceptical("127.0.0.1", server.tls_port());
    sceptical.enable_server_certificate_verification(true);
    sceptical.set_ca_cert_path("/nonexistent-ca.pem");
    EXPECT_FALSE(sceptical.Get("/updates/latest.json")) << "an untrusted certificate was accepted";

    // stop comes before join, as in TearDownTestSuite; the certificate file is removed afterwards.
    server.stop();
    runner.join();
    std::filesystem::remove(certificate);
}
