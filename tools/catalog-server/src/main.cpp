// catalog-server: the catalogue server stand-in for the demo run, the end-to-end tests and
// the benchmarks. See tools/catalog-server/README.md.

#include "catalog_server.h"

#include <httplib.h>

#include <charconv>
#include <csignal>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace zelvo::catalog_server;

namespace {

// Printed as is by --help. The defaults it mentions come from ServerOptions and the
// CATALOG_SERVER_* macros, not from this text, so both must be kept in step.
constexpr char const* usage = R"(Usage:
  catalog-server [options]                        serve the demo catalogue
  catalog-server --dump-products N --out FILE     write a products answer of N products
  catalog-server --dump-categories --out FILE     write the categories answer
  catalog-server --dump-company --out FILE        write the companies answer
  catalog-server ctl [--url URL] METHOD PATH [JSON]
                                                  send a control request to a running server

Options:
  --host HOST          address to listen on (127.0.0.1)
  --port PORT          port to listen on (8787; 0 picks a free port)
  --settings FILE      build settings with apiBase, apiToken, updateFeedUrl
                       (default: the repository's config/build-settings.json)
  --data-dir DIR       keep drawn pictures here between runs
  --products N         size of the first company's catalogue (2000)
  --seed S             generator seed (20251)
  --company SLUG       company of a dump (rodaforte)
  --public-url URL     address media links point at (http://HOST:PORT)
  --users FILE         demo users (default: tools/catalog-server/demo-users.json)
  --signing-key FILE   update signing key (default: tools/catalog-server/keys/demo-update-signing.json)
  --linux-package FILE a real .deb the feed offers for linux-x86_64(-deb) instead of placeholder bytes
  --fault ROUTE:MODE[:VALUE]
                       inject a fault from the start; repeatable. Modes: delay:MS,
                       status:CODE, malformed, drop, endless, chunked
  --tls-port PORT      also serve everything over https on this port (0: a free one), with
                       a fresh self-signed certificate for 127.0.0.1 and localhost
  --tls-cert-out FILE  write that certificate (PEM) here, for clients to trust
  --quiet              do not log requests
)";

// Holds everything the flags set. server is handed whole to CatalogServer, faults are applied
// after the server is built, and the dump fields select the one-shot file mode.
struct CommandLine {
    ServerOptions server;
    std::filesystem::path settings = CATALOG_SERVER_DEFAULT_SETTINGS;
    std::vector<std::pair<std::string, Fault>> faults;
    // Only the last --dump-* option counts, because each one overwrites dump.
    enum class Dump { None, Products, Categories, Company } dump = Dump::None;
    std::size_t dump_count = 0;
    std::filesystem::path out;
    std::string company = "rodaforte";
};

// Exits with status 2 for usage and setup errors. Status 1 is left for exceptions caught in main
// and for a non-2xx ctl answer.
[[noreturn]] void fail(std::string const& message)
{
    std::cerr << "catalog-server: " << message << "\n";
    std::exit(2);
}

// Rejects partial numbers and overflow. For an unsigned T it also rejects a leading minus, so
// "--products -1" fails instead of wrapping.
template<typename T>
T parse_number(std::string const& text, char const* option)
{
    T value {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        fail(std::string(option) + " needs a whole number, got \"" + text + "\"");
    return value;
}

// Defaults from the build macros are set before the loop, so --users and --signing-key can
// override them. value() takes the next argument by advancing i, which is why the lambda captures
// the loop index by reference.
CommandLine parse(int argc, char** argv)
{
    CommandLine cl;
    cl.server.users_file = CATALOG_SERVER_DEFAULT_USERS;
    cl.server.signing_key_file = CATALOG_SERVER_DEFAULT_SIGNING_KEY;
    cl.server.app_version = CATALOG_SERVER_APP_VERSION;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            std::exit(0);
        } else if (arg == "--host") {
            cl.server.host = value();
        } else if (arg == "--port") {
            // Port 0 passes this check; the usage text gives it as a request for a free port.
            cl.server.port = parse_number<int>(value(), "--port");
            if (cl.server.port < 0 || cl.server.port > 65535)
                fail("--port must lie between 0 and 65535");
        } else if (arg == "--settings") {
            cl.settings = value();
        } else if (arg == "--data-dir") {
            cl.server.data_dir = value();
        } else if (arg == "--products") {
            cl.server.products = parse_number<std::size_t>(value(), "--products");
        } else if (arg == "--seed") {
            cl.server.seed = parse_number<std::uint64_t>(value(), "--seed");
        } else if (arg == "--company") {
            cl.company = value();
        } else if (arg == "--public-url") {
            cl.server.public_url = value();
        } else if (arg == "--users") {
            cl.server.users_file = value();
        } else if (arg == "--signing-key") {
            cl.server.signing_key_file = value();
        } else if (arg == "--fault") {
            std::string route;
            Fault fault;
            // Faults are parsed and checked here, so a bad --fault ends the program before
            // anything is served.
            if (auto error = parse_fault_option(value(), route, fault))
                fail("--fault: " + *error);
            cl.faults.emplace_back(route, fault);
        } else if (arg == "--tls-port") {
            cl.server.tls_port = parse_number<int>(value(), "--tls-port");
            if (cl.server.tls_port < 0 || cl.server.tls_port > 65535)
                fail("--tls-port must lie between 0 and 65535");
        } else if (arg == "--linux-package") {
            cl.server.linux_package = value();
        } else if (arg == "--tls-cert-out") {
            cl.server.tls_certificate_out = value();
        } else if (arg == "--quiet") {
            cl.server.log_requests = false;
        } else if (arg == "--dump-products") {
            cl.dump = CommandLine::Dump::Products;
            cl.dump_count = parse_number<std::size_t>(value(), "--dump-products");
        } else if (arg == "--dump-categories") {
            cl.dump = CommandLine::Dump::Categories;
        } else if (arg == "--dump-company") {
            cl.dump = CommandLine::Dump::Company;
        } else if (arg == "--out") {
            cl.out = value();
        } else {
            fail("unknown option " + arg + " (see --help)");
        }
    }
    return cl;
}

void read_settings(CommandLine& cl)
{
    std::ifstream in(cl.settings);
    if (!in)
        fail("cannot read the settings file " + cl.settings.string());
    // With exceptions turned off, parse returns a discarded value on bad JSON, and the next line
    // checks for that instead of catching an error.
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        fail(cl.settings.string() + " is not a JSON object");
    for (auto const* key : { "apiBase", "apiToken", "updateFeedUrl" }) {
        if (!json.contains(key) || !json[key].is_string())
            fail(cl.settings.string() + " lacks the text \"" + key + "\"");
    }
    // apiBase and updateFeedUrl pass through url_path before use. An empty result for apiBase is
    // refused just below.
    cl.server.api_path = url_path(json["apiBase"].get<std::string>());
    cl.server.api_token = json["apiToken"].get<std::string>();
    cl.server.feed_path = url_path(json["updateFeedUrl"].get<std::string>());
    if (cl.server.api_path.empty())
        fail(cl.settings.string() + ": apiBase needs a path such as http://127.0.0.1:8787/api");
    // Optional check: the signing key's public key file, base64-encoded, must equal
    // updaterPublicKey. Only a warning is printed, so a server with a mismatched key still starts.
    if (json.contains("updaterPublicKey") && json["updaterPublicKey"].is_string()) {
        // A mismatch would make every update fail verification: say so at once.
        auto signer = MinisignSigner::from_key_file(cl.server.signing_key_file);
        auto const& key_file = signer.public_key_file();
        auto encoded = base64_encode({ reinterpret_cast<std::uint8_t const*>(key_file.data()), key_file.size() });
        if (encoded != json["updaterPublicKey"].get<std::string>())
            std::cerr << "catalog-server: warning: updaterPublicKey in " << cl.settings.string()
                      << " does not match the signing key " << cl.server.signing_key_file.string() << "\n";
    }
}

// Writes one answer to --out and returns without serving. main calls it before read_settings, so a
// dump needs no settings file. Without --public-url, media links use the default local address.
int dump(CommandLine const& cl)
{
    if (cl.out.empty())
        fail("a dump needs --out FILE");
    auto const* profile = find_demo_company(cl.company);
    if (!profile)
        fail("unknown company \"" + cl.company + "\"");
    std::string base = cl.server.public_url.empty() ? "http://127.0.0.1:8787" : cl.server.public_url;
    CatalogGenerator generator(*profile, cl.server.seed, base);
    std::ofstream out(cl.out, std::ios::binary | std::ios::trunc);
    if (!out)
        fail("cannot write " + cl.out.string());
    switch (cl.dump) {
    case CommandLine::Dump::Products:
        generator.write_products_answer(out, cl.dump_count);
        break;
    case CommandLine::Dump::Categories:
        out << generator.categories_answer().dump();
        break;
    case CommandLine::Dump::Company:
        out << Json::array({ generator.company_record(profile->default_products) }).dump();
        break;
    case CommandLine::Dump::None:
        break;
    }
    // close flushes the stream, and checking it afterwards reports write errors such as a full
    // disk, which would otherwise pass silently.
    out.close();
    if (!out)
        fail("writing " + cl.out.string() + " failed");
    return 0;
}

// argv[1] is "ctl". An optional --url pair may follow, then METHOD, PATH and an optional JSON
// body. Any method other than GET is sent as POST, and the exit code is 0 only for a 2xx status.
int control_client(int argc, char** argv)
{
    std::string url = "http://127.0.0.1:8787";
    int i = 2;
    if (i + 1 < argc && std::string(argv[i]) == "--url") {
        url = argv[i + 1];
        i += 2;
    }
    if (argc - i < 2)
        fail("ctl needs METHOD PATH [JSON], as in: ctl POST /__control/company/rodaforte '{\"versao\": 4}'");
    std::string method = argv[i], path = argv[i + 1], body = argc - i > 2 ? argv[i + 2] : "";
    httplib::Client client(url);
    // A 5-second connection timeout makes a missing server fail quickly instead of hanging.
    client.set_connection_timeout(5);
    auto result = method == "GET" ? client.Get(path) : client.Post(path, body, "application/json");
    if (!result)
        fail("no answer from " + url + " (" + httplib::to_string(result.error()) + ")");
    std::cout << result->status << " " << result->body << "\n";
    return result->status >= 200 && result->status < 300 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    // ctl is handled before parse, because parse's loop would reject its arguments as unknown
    // options.
    if (argc > 1 && std::string(argv[1]) == "ctl")
        return control_client(argc, argv);
    auto cl = parse(argc, argv);
    try {
        if (cl.dump != CommandLine::Dump::None)
            return dump(cl);
        if (!cl.server.tls_certificate_out.empty() && cl.server.tls_port < 0)
            fail("--tls-cert-out needs --tls-port");
        read_settings(cl);

        // Signals are taken by one waiting thread, which stops the server cleanly.
        sigset_t signals;
        // Blocking SIGINT and SIGTERM before the server and waiter threads exist means each new
        // thread inherits the mask. The signals then stay pending until sigwait takes them,
        // instead of interrupting a worker.
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        // With SIGPIPE ignored, writing to a peer that has gone away, as the drop and endless
        // faults may cause, returns an error rather than ending the process.
        std::signal(SIGPIPE, SIG_IGN);

        CatalogServer server(cl.server);
        // Command-line faults are installed before bind, so even the first request can be
        // affected.
        for (auto const& [route, fault] : cl.faults)
            server.faults().set(route, fault);
        // bind runs before the address is printed, so a requested port 0 is reported as the port
        // actually chosen.
        int port = server.bind();
        std::thread waiter([&] {
            int signal = 0;
            sigwait(&signals, &signal);
            server.stop();
        });
        std::cout << "catalog-server: listening on " << server.public_url() << " (API " << server.public_url()
                  << cl.server.api_path << ", port " << port << ")" << std::endl;
        if (server.tls_port() > 0) {
            std::cout << "catalog-server: https on " << server.tls_url() << " (tls port " << server.tls_port() << ")"
                      << std::endl;
        }
        server.run();
        // If run returned without a signal, the waiter is still in sigwait. Sending it SIGTERM,
        // which it has blocked, satisfies that sigwait, so join can return.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
        std::cout << "catalog-server: stopped" << std::endl;
        return 0;
    } catch (std::exception const& error) {
        std::cerr << "catalog-server: " << error.what() << "\n";
        return 1;
    }
}
