#pragma once

// The catalogue server stand-in: the catalogue API below the configured base path, media,
// manuals, the update feed, public product pages, and control routes for tests.

#include "catalog_generator.h"
#include "fault_injector.h"
#include "update_feed.h"
#include "user_directory.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
class Server;
class SSLServer;
struct Request;
struct Response;
}

namespace zelvo::catalog_server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8787; // 0: any free port
    std::string api_path = "/api";
    std::string api_token;
    std::string feed_path = "/updates/latest.json";
    std::string public_url; // empty: http://{host}:{port}
    std::filesystem::path data_dir; // empty: pictures are drawn on every request
    std::optional<std::size_t> products; // size of the first company's catalogue
    std::uint64_t seed = default_seed;
    std::filesystem::path users_file;
    std::filesystem::path signing_key_file;
    std::string app_version;
    bool log_requests = true;
    int tls_port = -1; // -1: no https listener; 0: any free port
    std::filesystem::path tls_certificate_out; // where to write the listener's certificate (PEM)
    std::filesystem::path linux_package; // a real .deb offered as the Linux package; empty: placeholder bytes
};

// Path of an absolute URL ("http://host:port/api/" → "/api"), without a trailing slash.
std::string url_path(std::string const& url);

class CatalogServer {
public:
    // Throws std::runtime_error with a readable reason for bad options or files.
    explicit CatalogServer(ServerOptions options);
    ~CatalogServer();
    CatalogServer(CatalogServer const&) = delete;
    CatalogServer& operator=(CatalogServer const&) = delete;

    // Binds the listening socket and returns the port; throws when it cannot.
    int bind();
    // After bind(): the https port, or -1 without one.
    int tls_port() const { return m_tls_port; }
    std::string const& tls_url() const { return m_tls_url; }
    // Serves until stop(); call after bind().
    void run();
    void stop();

    std::string const& public_url() const { return m_public_url; }
    FaultInjector& faults() { return m_faults; }

private:
    struct Reply;
    struct CompanyState {
        CompanyProfile profile;
        std::uint64_t seed;
        std::size_t count;
        nlohmann::ordered_json overrides = nlohmann::ordered_json::object();
        std::shared_ptr<std::string const> products_body;
        std::shared_ptr<std::string const> categories_body;
        int generation = 0;
    };

    enum class Scheme { Http, Https };
    void configure(httplib::Server& server, Scheme scheme);
    void handle(httplib::Request const& request, httplib::Response& response, Scheme scheme);
    std::string route_of(std::string const& path, std::string const& method) const;
    Reply produce(httplib::Request const& request, std::string const& route, Scheme scheme);
    Reply api(httplib::Request const& request);
    Reply media(std::string const& path);
    Reply updates(std::string const& path, std::string const& base_url);
    Reply control(httplib::Request const& request);
    void deliver(Reply reply, std::optional<Fault> const& fault, httplib::Response& response);

    std::optional<CompanyState> company_by_slug(std::string const& slug) const;
    std::optional<CompanyState> company_by_id(int id) const;
    CatalogGenerator generator_for(CompanyState const& state) const;
    nlohmann::ordered_json company_record(CompanyState const& state) const;
    std::shared_ptr<std::string const> products_body(std::string const& slug);
    std::shared_ptr<std::string const> categories_body(std::string const& slug);
    void reset_companies();
    bool sleep_unless_stopping(int milliseconds) const;
    std::string masked(std::string text) const;

    ServerOptions m_options;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<httplib::SSLServer> m_https;
    std::string m_public_url;
    int m_tls_port = -1;
    std::string m_tls_url;
    std::atomic<bool> m_stopping { false };
    FaultInjector m_faults;
    UserDirectory m_users;
    // Demo users are hashed in the background (Argon2 is slow on purpose); auth waits for it.
    std::shared_future<void> m_users_loaded;
    std::thread m_warm_up;
    std::unique_ptr<UpdateFeed> m_feed;
    mutable std::mutex m_mutex;
    std::map<std::string, CompanyState> m_companies; // by slug
    std::mutex m_log_mutex;
};

}
