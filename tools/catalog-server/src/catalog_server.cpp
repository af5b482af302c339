/*
 * Runs the demo catalogue server over http and, when enabled, over https. Every request goes
 * through handle: it answers CORS preflights, names a route from the path and takes any fault set
 * for that route. produce then builds a Reply, and deliver writes that reply whole or damaged
 * according to the fault. Per-company state (count, seed, overrides, cached product and category
 * bodies, generation) lives in m_companies behind m_mutex and is copied out per request, so
 * catalogue generation runs without the lock. bind must run before run, and it also resets the
 * companies and starts a warm-up thread; local /__control/ requests change companies, faults and
 * the update feed while serving.
 */
#include "catalog_server.h"

#include "image_painter.h"
#include "manual_pdf.h"
#include "plate_table.h"
#include "tls_identity.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <iostream>
#include <sstream>
#include <thread>

namespace zelvo::catalog_server {

using Json = nlohmann::ordered_json;

namespace {

constexpr char const* json_type = "application/json; charset=utf-8";
constexpr int worker_threads = 64; // endless bodies and slow clients each hold one

// Splitting "/a/b" gives "", "a", "b": a leading slash yields an empty first segment that callers
// skip or erase, and a text with no slash gives one segment, the text itself.
std::vector<std::string> split_path(std::string const& path)
{
    // Keeps empty segments: "companies//list/x" has four.
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        auto slash = path.find('/', start);
        segments.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return segments;
        start = slash + 1;
    }
}

// Accepts only a whole string of decimal digits worth at least 1: "12" gives 12, while "0", "-3",
// "12a", "" or a number too large for int give nothing, because from_chars reports an error, stops
// early or the value check fails.
std::optional<int> parse_positive(std::string_view text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// Strips spaces and tabs at both ends, then lower-cases byte by byte, so " Demo\t" becomes "demo"
// and an all-blank text becomes empty; the unsigned char cast keeps bytes above 127 valid input
// for tolower.
std::string trim_lower(std::string text)
{
    auto begin = text.find_first_not_of(" \t");
    auto end = text.find_last_not_of(" \t");
    text = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads the whole file as bytes, or nothing if it cannot be opened, so a cache miss and an
// unreadable cache file are handled the same way.
std::optional<std::vector<std::uint8_t>> read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes through a temporary name so a concurrent reader never sees half a file.
void write_file_atomically(std::filesystem::path const& path, std::vector<std::uint8_t> const& bytes)
{
    // A failure to create the directory is ignored here; opening the temporary file then fails and
    // the function gives up without caching.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    auto temporary = path;
    // The hash of the writing thread's id makes the temporary name differ between threads, so two
    // requests drawing the same picture at once do not write into one temporary file.
    temporary += ".tmp" + std::to_string(std::hash<std::thread::id> {}(std::this_thread::get_id()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return; // the cache is an optimisation; the picture is still served
    }
    // The rename puts the finished file in place in one step; if it fails the temporary file is
    // removed so no stray .tmp files collect in the cache.
    std::filesystem::rename(temporary, path, error);
    if (error)
        std::filesystem::remove(temporary, error);
}

}

// One answer before delivery: status, body, content type and extra headers, with status 200 and
// the JSON type unless a caller sets others.
struct CatalogServer::Reply {
    int status = 200;
    std::string body;
    std::string content_type = json_type;
    httplib::Headers headers;
    // Large cached answers (the product list) are sent from the shared copy, not copied.
    std::shared_ptr<std::string const> shared_body;

    // Compact dump with error_handler_t::replace substitutes invalid UTF-8 in strings instead of
    // throwing, so a bad byte echoed from a request cannot turn a reply into an exception.
    static Reply json(int status, Json const& value)
    {
        return { status, value.dump(-1, ' ', false, Json::error_handler_t::replace), json_type, {} };
    }
    // Wraps the text as {"message": text}, the shape every error answer of this server uses.
    static Reply message(int status, std::string text) { return json(status, { { "message", std::move(text) } }); }
};

std::string url_path(std::string const& url)
{
    auto scheme = url.find("://");
    std::string path = url;
    if (scheme != std::string::npos) {
        auto slash = url.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : url.substr(slash);
    }
    if (auto query = path.find_first_of("?#"); query != std::string::npos)
        path = path.substr(0, query);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// Checks the options, loads the signing key and any Linux package into the update feed, starts
// loading users in the background and sets up both listeners; each failure throws before any port
// is bound.
CatalogServer::CatalogServer(ServerOptions options)
    : m_options(std::move(options))
    , m_http(std::make_unique<httplib::Server>())
{
    // The token must be exactly 40 characters; api compares the token segment of each request path
    // with it for exact equality.
    if (m_options.api_token.size() != 40)
        throw std::runtime_error("the API token must have 40 characters (check the settings file)");
    // api_path must start with '/' because route_of and api match request paths against it by
    // prefix and cut it off by length.
    if (m_options.api_path.empty() || m_options.api_path.front() != '/')
        throw std::runtime_error("the API base must have a path such as /api");
    m_feed = std::make_unique<UpdateFeed>(MinisignSigner::from_key_file(m_options.signing_key_file), m_options.app_version);
    if (!m_options.linux_package.empty()) {
        std::ifstream in(m_options.linux_package, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read the Linux package " + m_options.linux_package.string());
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_feed->set_linux_package(m_options.linux_package.filename().string(), std::move(bytes));
    }
    std::vector<UserDirectory::Entry> users;
    if (!m_options.users_file.empty())
        users = UserDirectory::read_file(m_options.users_file);
    // The user list is captured by value and added on another thread so start-up does not wait for
    // it; api waits on m_users_loaded before any login or register, and a load error is only
    // printed, so the server still starts.
    m_users_loaded = std::async(std::launch::async, [this, users] {
        try {
            m_users.add_entries(users);
        } catch (std::exception const& error) {
            std::cerr << "catalog-server: " << m_options.users_file.string() << ": " << error.what() << std::endl;
        }
    }).share();

    // Both listeners share the same handlers; the scheme passed in lets produce choose the https
    // or http base for update feed links.
    configure(*m_http, Scheme::Http);
    // A negative tls_port leaves https off; zero lets bind pick any free port.
    if (m_options.tls_port >= 0) {
        // A new identity is made for each server, so clients must be given its certificate each
        // run; writing it to tls_certificate_out serves that.
        auto identity = make_self_signed_identity();
        m_https = std::make_unique<httplib::SSLServer>(identity.certificate.get(), identity.key.get());
        if (!m_https->is_valid())
            throw std::runtime_error("the https listener could not be set up");
        configure(*m_https, Scheme::Https);
        if (!m_options.tls_certificate_out.empty()) {
            std::ofstream out(m_options.tls_certificate_out, std::ios::trunc);
            out << identity.certificate_pem;
            if (!out)
                throw std::runtime_error("cannot write the certificate to " + m_options.tls_certificate_out.string());
        }
    }
}

// Routes every method and path to handle with this listener's scheme, sizes the worker pool, turns
// off Nagle's algorithm and limits request bodies.
void CatalogServer::configure(httplib::Server& server, Scheme scheme)
{
    server.new_task_queue = [] { return new httplib::ThreadPool(worker_threads); };
    // Without it an answer's last segment waits for the client's delayed acknowledgement:
    // about 40 ms per small picture on a kept-alive connection.
    server.set_tcp_nodelay(true);
    // Request bodies above 1 << 20 = 1,048,576 bytes are refused by the library before handle
    // runs; the error handler below supplies the JSON message for such answers.
    server.set_payload_max_length(1 << 20);
    auto handler = [this, scheme](httplib::Request const& request, httplib::Response& response) { handle(request, response, scheme); };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
    // An exception escaping handle becomes a 500 whose message carries what() for a
    // std::exception, or a fixed text for anything else thrown.
    server.set_exception_handler([](httplib::Request const&, httplib::Response& response, std::exception_ptr error) {
        std::string what = "erro desconhecido";
        try {
            std::rethrow_exception(error);
        } catch (std::exception const& e) {
            what = e.what();
        } catch (...) {
        }
        response.status = 500;
        response.set_content(Json { { "message", "Erro interno do servidor: " + what } }.dump(), json_type);
    });
    server.set_error_handler(httplib::Server::HandlerWithResponse([](httplib::Request const&, httplib::Response& response) {
        // Only for answers the library wrote itself (oversized or unreadable requests).
        if (response.body.empty() && !response.content_provider_) {
            response.set_header("Access-Control-Allow-Origin", "*");
            response.set_content(Json { { "message", "Requisição inválida (" + std::to_string(response.status) + ")." } }.dump(), json_type);
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
}

// stop comes first so the warm-up thread sees m_stopping and ends after the company in progress;
// waiting for the user load keeps that thread from touching m_users while members are destroyed.
CatalogServer::~CatalogServer()
{
    stop();
    if (m_warm_up.joinable())
        m_warm_up.join();
    if (m_users_loaded.valid())
        m_users_loaded.wait();
}

// Binds the http port (0 means any free one, whose number is returned), derives the addresses used
// in links, resets the companies and starts cache warm-up; it throws when a port cannot be taken.
int CatalogServer::bind()
{
    int port = m_options.port;
    if (port == 0) {
        port = m_http->bind_to_any_port(m_options.host);
        if (port <= 0)
            throw std::runtime_error("cannot listen on " + m_options.host + " (any port)");
    } else if (!m_http->bind_to_port(m_options.host, port)) {
        throw std::runtime_error("cannot listen on " + m_options.host + ":" + std::to_string(port) + " (in use or not permitted)");
    }
    // Listening on every address still needs one address clients can reach in the links.
    auto link_host = m_options.host == "0.0.0.0" || m_options.host == "::" ? std::string("127.0.0.1") : m_options.host;
    m_public_url = m_options.public_url.empty() ? "http://" + link_host + ":" + std::to_string(port) : m_options.public_url;
    while (!m_public_url.empty() && m_public_url.back() == '/')
        m_public_url.pop_back();
    if (m_https) {
        // A refused fixed port is turned into -1, so the single check below covers both
        // bind_to_any_port and bind_to_port.
        m_tls_port = m_options.tls_port;
        if (m_tls_port == 0)
            m_tls_port = m_https->bind_to_any_port(m_options.host);
        else if (!m_https->bind_to_port(m_options.host, m_tls_port))
            m_tls_port = -1;
        if (m_tls_port <= 0)
            throw std::runtime_error("cannot listen for https on " + m_options.host + ":" + std::to_string(m_options.tls_port));
        m_tls_url = "https://" + link_host + ":" + std::to_string(m_tls_port);
    }
    // Companies are reset only after m_public_url is known, because generators take it as the base
    // of media addresses and the warm-up bakes those into cached bodies.
    reset_companies();
    // The first products request should not pay for generating the catalogue.
    m_warm_up = std::thread([this] {
        // m_stopping is checked only between companies, so a stop waits at most for the company
        // being generated.
        for (auto const& company : demo_companies()) {
            if (m_stopping)
                return;
            products_body(company.slug);
            categories_body(company.slug);
        }
    });
    return port;
}

// Serves https on a second thread and http on this one; listen_after_bind blocks until stop, and
// once http returns, https is stopped and its thread joined so run never returns with a listener
// still running.
void CatalogServer::run()
{
    std::thread secure;
    if (m_https)
        secure = std::thread([this] { m_https->listen_after_bind(); });
    m_http->listen_after_bind();
    if (secure.joinable()) {
        m_https->stop();
        secure.join();
    }
}

// Sets the stopping flag and stops both listeners; delays, endless answers and the warm-up poll
// m_stopping to end early.
void CatalogServer::stop()
{
    m_stopping = true;
    if (m_https)
        m_https->stop();
    if (m_http)
        m_http->stop();
}

// Rebuilds every company from demo_companies with the configured seed and default product count,
// dropping overrides and cached bodies; only the first company takes m_options.products when that
// is given.
void CatalogServer::reset_companies()
{
    std::lock_guard lock(m_mutex);
    m_companies.clear();
    bool first = true;
    for (auto const& profile : demo_companies()) {
        CompanyState state { profile, m_options.seed, profile.default_products };
        if (first && m_options.products)
            state.count = *m_options.products;
        first = false;
        m_companies.emplace(profile.slug, std::move(state));
    }
}

// Slugs are matched after trim_lower, so " Demo " finds "demo"; a copy is returned so callers can
// use it without holding m_mutex.
std::optional<CatalogServer::CompanyState> CatalogServer::company_by_slug(std::string const& slug) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_companies.find(trim_lower(slug));
    if (it == m_companies.end())
        return std::nullopt;
    return it->second;
}

// Linear scan by numeric id under the lock, used by media paths, which carry company ids rather
// than slugs.
std::optional<CatalogServer::CompanyState> CatalogServer::company_by_id(int id) const
{
    std::lock_guard lock(m_mutex);
    for (auto const& [slug, state] : m_companies) {
        if (state.profile.id == id)
            return state;
    }
    return std::nullopt;
}

// A generator is built fresh from the state copy each time; the seed and m_public_url decide every
// record it produces.
CatalogGenerator CatalogServer::generator_for(CompanyState const& state) const
{
    return CatalogGenerator(state.profile, state.seed, m_public_url);
}

// Applies control overrides onto the generated record: a null value removes that member and any
// other value replaces or adds it, so overrides {"versao": null} leave versao out of the answer.
Json CatalogServer::company_record(CompanyState const& state) const
{
    auto record = generator_for(state).company_record(state.count);
    for (auto const& [key, value] : state.overrides.items()) {
        if (value.is_null())
            record.erase(key);
        else
            record[key] = value;
    }
    return record;
}

// Returns the cached products answer or builds it; null only for an unknown slug, which api turns
// into an empty list.
std::shared_ptr<std::string const> CatalogServer::products_body(std::string const& slug)
{
    auto state = company_by_slug(slug);
    if (!state)
        return nullptr;
    if (state->products_body)
        return state->products_body;
    // Built outside the lock; a catalogue changed meanwhile wins over this one.
    std::ostringstream out;
    generator_for(*state).write_products_answer(out, state->count);
    auto body = std::make_shared<std::string const>(std::move(out).str());
    std::lock_guard lock(m_mutex);
    auto it = m_companies.find(state->profile.slug);
    // generation rises with every control change to the company: if the copy had generation 3 and
    // a change raised it to 4 during the build, the stale body serves only this caller. Two
    // callers building at once both cache, the later replacing the earlier.
    if (it != m_companies.end() && it->second.generation == state->generation)
        it->second.products_body = body;
    return body;
}

// Same caching and generation check as products_body, for the categories answer, built as one Json
// value and dumped.
std::shared_ptr<std::string const> CatalogServer::categories_body(std::string const& slug)
{
    auto state = company_by_slug(slug);
    if (!state)
        return nullptr;
    if (state->categories_body)
        return state->categories_body;
    auto body = std::make_shared<std::string const>(generator_for(*state).categories_answer().dump());
    std::lock_guard lock(m_mutex);
    auto it = m_companies.find(state->profile.slug);
    if (it != m_companies.end() && it->second.generation == state->generation)
        it->second.categories_body = body;
    return body;
}

// Sleeps in steps of at most 25 ms so a stop is noticed quickly, e.g. 100 ms is four steps;
// returns false if stopping began during the wait or by its end.
bool CatalogServer::sleep_unless_stopping(int milliseconds) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        if (m_stopping)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(25),
            until - std::chrono::steady_clock::now()));
    }
    return !m_stopping;
}

std::string CatalogServer::masked(std::string text) const
{
    // The token is a credential of the API: never print it.
    for (auto at = text.find(m_options.api_token); at != std::string::npos; at = text.find(m_options.api_token, at))
        text.replace(at, m_options.api_token.size(), "{token}");
    return text;
}

// Names the route used for fault lookup and dispatch; order matters because /__control/ and the
// API prefix are tested before /media/ and the feed, and /media/manuals/ before /media/.
std::string CatalogServer::route_of(std::string const& path, std::string const& method) const
{
    auto const& api = m_options.api_path;
    if (path.rfind("/__control/", 0) == 0)
        return "control";
    if (path == api || path.rfind(api + "/", 0) == 0) {
        // With api_path /api, "/api/products/T" splits into "", "products", "T" and names
        // products, while "/api" and "/api/" both name root.
        auto segments = split_path(path.substr(api.size()));
        // segments[0] is the empty text before the first slash
        if (segments.size() <= 2 && (segments.size() < 2 || segments[1].empty()))
            return "root";
        auto const& first = segments[1];
        if (first == "companies")
            return "companies";
        if (first == "categories" || first == "products" || first == "plate")
            return first;
        if (first == "auth" && segments.size() > 2 && (segments[2] == "login" || segments[2] == "register"))
            return segments[2];
        return "unknown";
    }
    if (path.rfind("/media/manuals/", 0) == 0)
        return "manuals";
    if (path.rfind("/media/", 0) == 0)
        return "media";
    // feed_dir keeps its trailing slash: a feed path of /updates/feed.json gives /updates/, and
    // any other path below it names a package; a feed path at the root gives "/", which the size
    // check keeps from matching every path.
    auto feed_dir = m_options.feed_path.substr(0, m_options.feed_path.rfind('/') + 1);
    if (path == m_options.feed_path)
        return "feed";
    if (path.rfind(feed_dir, 0) == 0 && feed_dir.size() > 1)
        return "package";
    if (path == "/site" || path.rfind("/site/", 0) == 0)
        return "site";
    if (path == "/" && method == "GET")
        return "index";
    (void)method;
    return "unknown";
}

void CatalogServer::handle(httplib::Request const& request, httplib::Response& response, Scheme scheme)
{
    auto started = std::chrono::steady_clock::now();
    response.set_header("Access-Control-Allow-Origin", "*");
    response.set_header("Access-Control-Expose-Headers", "Content-Length");
    // Preflight answers carry only CORS headers and no body, and skip routing and fault injection.
    if (request.method == "OPTIONS") {
        response.status = 204;
        response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        response.set_header("Access-Control-Allow-Headers", "Accept, Content-Type, Company");
        response.set_header("Access-Control-Max-Age", "600");
    } else {
        auto route = route_of(request.path, request.method);
        std::optional<Fault> fault;
        // Faults apply only to real routes, so the control channel that sets and clears them, and
        // unknown paths, are never delayed or damaged.
        if (route != "control" && route != "unknown" && route != "index")
            fault = m_faults.take(route);
        // A delay is served first; if stop begins during it the request gets a 503 at once instead
        // of its answer.
        if (fault && fault->delay_ms > 0 && !sleep_unless_stopping(fault->delay_ms)) {
            response.status = 503;
            response.set_content(Reply::message(503, "Servidor encerrando.").body, json_type);
            return;
        }
        Reply reply;
        // A Status fault replaces the answer, an Endless fault builds none because deliver streams
        // its own body, and the other faults produce the real answer for deliver to damage.
        if (fault && fault->mode == FaultMode::Status)
            reply = Reply::message(fault->status, "Falha simulada (" + std::to_string(fault->status) + ").");
        else if (!(fault && fault->mode == FaultMode::Endless))
            reply = produce(request, route, scheme);
        deliver(std::move(reply), fault, response);
    }
    // The time logged covers only work up to setting the response, since content providers run
    // after handle returns; the path is masked because API paths carry the token.
    if (m_options.log_requests) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        std::lock_guard lock(m_log_mutex);
        std::cout << request.method << ' ' << masked(request.path) << ' ' << response.status << ' ' << ms << " ms" << std::endl;
    }
}

void CatalogServer::deliver(Reply reply, std::optional<Fault> const& fault, httplib::Response& response)
{
    for (auto const& [name, value] : reply.headers)
        response.set_header(name, value);
    response.status = reply.status;
    FaultMode mode = fault ? fault->mode : FaultMode::None;
    // A cached body with no fault is streamed from the shared string; the lambda holds its own
    // reference, so the body outlives a control change that drops it from the cache.
    if (reply.shared_body && mode == FaultMode::None) {
        auto body = reply.shared_body;
        response.set_content_provider(body->size(), reply.content_type,
            [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(body->data() + offset, std::min(length, body->size() - offset));
            });
        return;
    }
    // Every fault needs a private copy of the body to cut or restream.
    if (reply.shared_body)
        reply.body = *reply.shared_body;
    switch (mode) {
    case FaultMode::None:
    case FaultMode::Status:
        response.set_content(std::move(reply.body), reply.content_type);
        return;
    case FaultMode::Malformed: {
        // Cut short, so the JSON reader fails while the status still says success.
        auto cut = reply.body.size() > 2 ? reply.body.substr(0, reply.body.size() / 2) : std::string("{\"products\": [");
        response.set_content(std::move(cut), json_type);
        return;
    }
    case FaultMode::Drop: {
        // Announces the whole length, sends half, then closes the connection.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        response.set_content_provider(body->size(), reply.content_type,
            [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // The full size is announced but the provider stops at half: a 1000-byte body ends
                // after 500 bytes, and returning false ends the transfer.
                auto half = body->size() / 2;
                if (offset >= half)
                    return false;
                return sink.write(body->data() + offset, std::min(length, half - offset));
            });
        return;
    }
    case FaultMode::Endless:
        response.status = 200;
        // Writes the opening on the first call (offset 0) and then the same item every 100 ms,
        // ending only when the client stops reading or the server stops; any built reply is unused
        // here.
        response.set_chunked_content_provider(json_type, [this](std::size_t offset, httplib::DataSink& sink) {
            if (m_stopping)
                return false;
            static constexpr std::string_view opening = "{\"products\":[";
            static constexpr std::string_view item = "{\"id\":1,\"titulo\":\"Produto sem fim\"},";
            auto piece = offset == 0 ? opening : item;
            if (!sink.is_writable() || !sink.write(piece.data(), piece.size()))
                return false;
            return sleep_unless_stopping(100);
        });
        return;
    case FaultMode::Chunked: {
        // The same body without a Content-Length.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        response.set_chunked_content_provider(reply.content_type, [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            // Sends the body in pieces of at most 64 KiB; once all is sent, done() ends the
            // chunked stream.
            return sink.write(body->data() + offset, std::min<std::size_t>(64 * 1024, body->size() - offset));
        });
        return;
    }
    }
}

// Dispatches by route: control, unknown, index, site, media and feed are handled here, and every
// remaining route goes to api.
CatalogServer::Reply CatalogServer::produce(httplib::Request const& request, std::string const& route, Scheme scheme)
{
    if (route == "control")
        return control(request);
    if (route == "unknown")
        return Reply::message(404, "Rota não encontrada.");
    if (route == "index") {
        return Reply::json(200, { { "service", "catálogo (servidor de demonstração)" }, { "api", m_public_url + m_options.api_path },
            { "feed", m_public_url + m_options.feed_path }, { "companies", [&] {
                 Json slugs = Json::array();
                 for (auto const& company : demo_companies())
                     slugs.push_back(company.slug);
                 return slugs;
             }() } });
    }
    if (route == "site") {
        return { 200,
            "<!doctype html><html lang=\"pt-BR\"><meta charset=\"utf-8\"><title>Catálogo</title>"
            "<p>Página pública de demonstração do catálogo.</p></html>",
            "text/html; charset=utf-8", {} };
    }
    // HEAD is treated like GET for method checks throughout the read-only routes.
    bool is_get = request.method == "GET" || request.method == "HEAD";
    if (route == "media" || route == "manuals") {
        if (!is_get)
            return Reply::message(405, "Método não permitido.");
        return media(request.path);
    }
    if (route == "feed" || route == "package") {
        if (!is_get)
            return Reply::message(405, "Método não permitido.");
        // Over https the packages are offered over https too.
        return updates(request.path, scheme == Scheme::Https ? m_tls_url : m_public_url);
    }
    return api(request);
}

CatalogServer::Reply CatalogServer::api(httplib::Request const& request)
{
    auto segments = split_path(request.path.substr(m_options.api_path.size()));
    segments.erase(segments.begin()); // the empty text before the first slash
    // After the lead is erased, "/api/" leaves one empty segment, which counts as the root as
    // well.
    if (!segments.empty() && segments.back().empty() && segments.size() == 1)
        segments.clear();
    if (segments.empty())
        return Reply::json(200, { { "status", "ok" }, { "message", "API do catálogo disponível." } });

    bool is_get = request.method == "GET" || request.method == "HEAD";
    auto method_not_allowed = [](char const* allowed) {
        auto reply = Reply::message(405, "Método não permitido.");
        reply.headers.emplace("Allow", allowed);
        return reply;
    };
    auto const& name = segments[0];
    std::string const* token = nullptr;
    // Each API route has a fixed shape with the token at its own position:
    // companies//list/{token}, categories/{token}, products/{token}, plate/{plate}/{token} and
    // auth/login or auth/register followed by {token}.
    if (name == "companies" && segments.size() == 4 && segments[1].empty() && segments[2] == "list")
        token = &segments[3];
    else if ((name == "categories" || name == "products") && segments.size() == 2)
        token = &segments[1];
    else if (name == "plate" && segments.size() == 3)
        token = &segments[2];
    else if (name == "auth" && segments.size() == 3 && (segments[1] == "login" || segments[1] == "register"))
        token = &segments[2];
    if (!token)
        return Reply::message(404, "Rota não encontrada.");
    // auth takes only POST and every other route GET or HEAD; the Allow header lists what the
    // route accepts.
    if (name == "auth" ? request.method != "POST" : !is_get)
        return method_not_allowed(name == "auth" ? "POST, OPTIONS" : "GET, HEAD, OPTIONS");
    // The token is checked after shape and method, so a wrong method answers 405 even when the
    // token is also wrong.
    if (*token != m_options.api_token)
        return Reply::message(403, "Token inválido ou inativo.");

    // The company comes from the company query parameter, or for auth from the Company header when
    // the parameter is absent; plate is the only route that needs no company.
    auto slug = request.get_param_value("company");
    if (name == "auth" && slug.empty())
        slug = request.get_header_value("Company");
    if (trim_lower(slug).empty() && name != "plate")
        return Reply::message(400, "Informe a empresa no parâmetro company.");

    if (name == "companies") {
        auto state = company_by_slug(slug);
        // An unknown company gives an empty list rather than a 404.
        return Reply::json(200, state ? Json::array({ company_record(*state) }) : Json::array());
    }
    if (name == "categories") {
        auto body = categories_body(slug);
        if (!body)
            return Reply::json(200, { { "categorias", Json::array() } });
        // The cached body goes out as shared_body without copying; unknown companies get an empty
        // answer of the same shape.
        return { 200, {}, json_type, {}, body };
    }
    if (name == "products") {
        auto body = products_body(slug);
        if (!body)
            return Reply::json(200, { { "products", Json::array() }, { "total_produtos", 0 }, { "total", 0 } });
        return { 200, {}, json_type, {}, body };
    }
    if (name == "plate") {
        auto answer = look_up_plate(segments[1]);
        return Reply::json(answer.status, answer.body);
    }
    auto state = company_by_slug(slug);
    if (!state)
        return Reply::message(404, "Empresa não encontrada.");
    // Login and register wait for the background user load, so the first one after start may block
    // until that load ends.
    m_users_loaded.wait();
    auto answer = segments[1] == "login" ? m_users.login(state->profile.slug, request.body)
                                         : m_users.register_user(state->profile.slug, request.body);
    return Reply::json(answer.status, answer.body);
}

// Draws media on request: company assets at /media/companies/{id}/{asset}.{ext}, product pictures
// at /media/products/{id}/{product}/{n}.{ext} and manuals at
// /media/manuals/{id}/{product}/{n}.pdf; every other shape is 404.
CatalogServer::Reply CatalogServer::media(std::string const& path)
{
    auto segments = split_path(path);
    // "", "media", kind, ...
    auto not_found = Reply::message(404, "Arquivo não encontrado.");
    if (segments.size() < 4)
        return not_found;
    auto const& kind = segments[2];
    auto company_id = parse_positive(segments[3]);
    if (!company_id)
        return not_found;
    auto state = company_by_id(*company_id);
    if (!state)
        return not_found;
    Reply reply;
    reply.headers.emplace("Cache-Control", "public, max-age=86400");

    if (kind == "companies" && segments.size() == 5) {
        auto const& file = segments[4];
        auto dot = file.rfind('.');
        auto asset = company_asset_from_name(file);
        // Asset name and extension are checked separately; a file name without a dot has no format
        // and is 404.
        auto format = dot == std::string::npos ? std::nullopt : image_format_from_extension(file.substr(dot + 1));
        if (!asset || !format)
            return not_found;
        auto bytes = draw_company_asset(state->profile, *asset, *format);
        reply.body.assign(bytes.begin(), bytes.end());
        reply.content_type = content_type(*format);
        return reply;
    }
    if (segments.size() != 6)
        return not_found;
    auto product_id = parse_positive(segments[4]);
    auto const& file = segments[5];
    auto dot = file.rfind('.');
    auto n = dot == std::string::npos ? std::nullopt : parse_positive(std::string_view(file).substr(0, dot));
    if (!product_id || !n)
        return not_found;
    auto extension = file.substr(dot + 1);
    auto generator = generator_for(*state);
    // product_image refuses ids outside the current count, so pictures of products removed by a
    // smaller count answer 404.
    auto spec = generator.product_image(*product_id, *n, state->count);
    if (!spec)
        return not_found;

    // Manuals need no picture format; under manuals only the pdf extension is served.
    if (kind == "manuals" && extension == "pdf") {
        reply.body = manual_pdf(spec->label, *n);
        reply.content_type = "application/pdf";
        return reply;
    }
    auto format = image_format_from_extension(extension);
    if (kind != "products" || !format)
        return not_found;
    reply.content_type = content_type(*format);
    // Every component of the cache path was checked above: numbers and a known extension.
    std::filesystem::path cached;
    if (!m_options.data_dir.empty()) {
        // The seed is part of the cache directory, so after a seed change through control pictures
        // drawn for the old seed are never read back; with no data_dir, pictures are drawn on
        // every request.
        cached = m_options.data_dir / ("media-" + std::to_string(state->seed)) / "products" / std::to_string(*company_id)
            / std::to_string(*product_id) / (std::to_string(*n) + "." + extension);
        if (auto bytes = read_file(cached)) {
            reply.body.assign(bytes->begin(), bytes->end());
            return reply;
        }
    }
    auto bytes = draw_product_image(*spec, *format);
    if (!cached.empty())
        write_file_atomically(cached, bytes);
    reply.body.assign(bytes.begin(), bytes.end());
    return reply;
}

CatalogServer::Reply CatalogServer::updates(std::string const& path, std::string const& base_url)
{
    // Unlike route_of, feed_dir here has no trailing slash: /updates/feed.json gives /updates, and
    // the feed document's links are built on base_url plus it.
    auto feed_dir = m_options.feed_path.substr(0, m_options.feed_path.rfind('/'));
    if (path == m_options.feed_path) {
        auto document = m_feed->document(base_url + feed_dir);
        if (!document)
            return Reply::message(404, "Nenhum feed de atualização publicado.");
        auto reply = Reply::json(200, *document);
        reply.headers.emplace("Cache-Control", "no-store");
        return reply;
    }
    // Whatever follows feed_dir and its slash is the file name; a name ending in .sig asks for the
    // signature of the file named without that suffix, and a missing signature falls through to
    // 404.
    auto file = path.substr(feed_dir.size() + 1);
    if (file.size() > 4 && file.ends_with(".sig")) {
        if (auto signature = m_feed->signature_file(file.substr(0, file.size() - 4)))
            return { 200, *signature, "text/plain; charset=utf-8", {} };
    } else if (auto package = m_feed->package(file)) {
        return { 200, std::string(package->bytes.begin(), package->bytes.end()), "application/octet-stream", {} };
    }
    return Reply::message(404, "Arquivo não encontrado.");
}

CatalogServer::Reply CatalogServer::control(httplib::Request const& request)
{
    // Control changes what every client sees; only this machine may use it, whatever the
    // listening address.
    if (request.remote_addr != "127.0.0.1" && request.remote_addr != "::1" && request.remote_addr != "::ffff:127.0.0.1")
        return Reply::message(403, "Controle permitido apenas a partir desta máquina.");
    auto segments = split_path(request.path);
    // "", "__control", action, [slug]
    auto action = segments.size() > 2 ? segments[2] : std::string();
    // An empty body counts as an empty object; parse with exceptions off marks bad JSON as
    // discarded instead of throwing.
    auto body = request.body.empty() ? Json::object() : Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return Reply::message(400, "Corpo inválido: envie um objeto JSON.");

    if (action == "state" && request.method == "GET") {
        Json companies = Json::array();
        // States are copied under the lock and records are built afterwards, since company_record
        // generates data and would otherwise hold m_mutex meanwhile.
        std::vector<CompanyState> states;
        {
            std::lock_guard lock(m_mutex);
            for (auto const& [slug, state] : m_companies)
                states.push_back(state);
        }
        for (auto const& state : states) {
            auto record = company_record(state);
            companies.push_back({ { "slug", state.profile.slug }, { "id", state.profile.id }, { "products", state.count },
                { "seed", state.seed }, { "versao", record.contains("versao") ? record["versao"] : Json() },
                { "ForceLogin", record.contains("ForceLogin") ? record["ForceLogin"] : Json() } });
        }
        return Reply::json(200, { { "companies", companies }, { "faults", m_faults.describe() },
            { "feed", { { "mode", feed_mode_name(m_feed->mode()) }, { "version", m_feed->offered_version() } } },
            { "users", m_users.size() } });
    }
    if (request.method != "POST")
        return Reply::message(405, "Use POST (ou GET em /__control/state).");

    // Both actions take the slug as the fourth segment, as in /__control/catalog/{slug}.
    if ((action == "company" || action == "catalog") && segments.size() == 4) {
        std::lock_guard lock(m_mutex);
        auto it = m_companies.find(trim_lower(segments[3]));
        if (it == m_companies.end())
            return Reply::message(404, "Empresa não encontrada: " + segments[3]);
        auto& state = it->second;
        if (action == "company") {
            // Members to change in the company record; null removes one.
            for (auto const& [key, value] : body.items())
                state.overrides[key] = value;
        } else {
            // Every member is checked before any is applied, so a rejected request changes
            // nothing; e.g. {"products": 500, "x": 1} is refused whole.
            for (auto const& [key, value] : body.items()) {
                if (key != "products" && key != "seed")
                    return Reply::message(400, "Membro desconhecido: " + key + " (use products e seed).");
                if (!value.is_number_unsigned() || (key == "products" && value.get<std::uint64_t>() > 1000000))
                    return Reply::message(400, "\"" + key + "\" deve ser um inteiro não negativo (products até 1000000).");
            }
            if (body.contains("products"))
                state.count = body["products"].get<std::size_t>();
            if (body.contains("seed"))
                state.seed = body["seed"].get<std::uint64_t>();
        }
        // Each accepted change drops both cached bodies and raises generation, so bodies still
        // being built from the old state are served once but not cached.
        state.products_body.reset();
        state.categories_body.reset();
        ++state.generation;
        return Reply::json(200, { { "ok", true } });
    }
    if (action == "fault") {
        std::string route;
        Fault fault;
        if (auto error = parse_fault_json(body, route, fault))
            return Reply::message(400, *error);
        m_faults.set(route, fault);
        return Reply::json(200, { { "ok", true } });
    }
    // An omitted mode keeps the current one and an omitted version is passed to configure as none.
    if (action == "feed") {
        auto mode = m_feed->mode();
        if (body.contains("mode")) {
            auto parsed = body["mode"].is_string() ? feed_mode_from_name(body["mode"].get<std::string>()) : std::nullopt;
            if (!parsed)
                return Reply::message(400, "\"mode\" deve ser newer, legacy, current, bad-signature, flat, no-platform ou missing.");
            mode = *parsed;
        }
        std::optional<std::string> version;
        if (body.contains("version")) {
            if (!body["version"].is_string() || body["version"].get<std::string>().empty())
                return Reply::message(400, "\"version\" deve ser um texto não vazio.");
            version = body["version"].get<std::string>();
        }
        m_feed->configure(mode, version);
        return Reply::json(200, { { "ok", true } });
    }
    // Reset clears all faults, rebuilds every company from the options and sets the feed back to
    // newer with no version; users already added stay in the directory.
    if (action == "reset") {
        m_faults.clear();
        reset_companies();
        m_feed->configure(FeedMode::Newer, std::nullopt);
        return Reply::json(200, { { "ok", true } });
    }
    return Reply::message(404, "Rota de controle desconhecida.");
}

}
