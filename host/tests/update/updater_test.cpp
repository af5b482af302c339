/*
 * Exercises the updater against a loopback https server and keys made by the minisign command.
 * SetUp creates a key, writes and signs a package file, starts the server and fills
 * UpdaterSettings with its certificate and feed address; each test then calls check_for_update or
 * download_verified_package. The route handlers read the fixture's feed and served_package members
 * at request time, so a test changes what the next request returns just by assigning them, with no
 * restart.
 */
#include "update/updater.h"

#include "support/loopback_server.h"
#include "support/test_folder.h"
#include "update/minisign_tool.h"

#include <gtest/gtest.h>

#include <thread>

namespace zelvo::update {
namespace {

namespace fs = std::filesystem;
using testing::MinisignForm;
using testing::MinisignKey;

// An https server on loopback with a certificate made for the test, trusted only by the
// updater settings that name it.
class HttpsServer {
public:
    explicit HttpsServer(fs::path const& folder)
    {
        auto cert = folder / "server.pem";
        auto key = folder / "server.key";
        testing::run_or_fail("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1 -keyout " + testing::shell_quoted(key.string()) + " -out "
            + testing::shell_quoted(cert.string()));
        m_certificate = cert;
        m_server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        m_port = m_server->bind_to_any_port("127.0.0.1");
        // The thread captures this, so the object must stay where it was built; the fixture keeps
        // it in a std::optional filled by emplace, which constructs it in place.
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HttpsServer()
    {
        // stop comes first because listen_after_bind only returns after it, so joining first would
        // block forever.
        m_server->stop();
        m_thread.join();
    }
    httplib::Server& routes() { return *m_server; }
    std::string url(std::string const& path) const { return "https://127.0.0.1:" + std::to_string(m_port) + path; }
    fs::path const& certificate() const { return m_certificate; }

private:
    fs::path m_certificate;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port { 0 };
    std::thread m_thread;
};

// Values are pasted into the JSON without escaping, so a version, url or signature holding a quote
// or backslash would break the text.
std::string feed_text(std::string const& version, std::string const& url, std::string const& signature)
{
    return R"({"version":")" + version + R"(","notes":"n","pub_date":"2026-12-01T12:00:00Z","platforms":{"linux-x86_64-deb":{"url":")"
        + url + R"(","signature":")" + signature + R"("}}})";
}

class UpdaterTest : public ::testing::Test {
protected:
    // Order matters: the key must exist before signing, the server before the settings that copy
    // its certificate and address, and the feed last because it needs the package address. The
    // signature covers exactly the bytes written to disk.
    void SetUp() override
    {
        key.emplace(folder.path(), "release");
        server.emplace(folder.path());
        package = "!<arch>\n" + std::string(300000, 'p');
        ASSERT_TRUE(write_whole_file(folder / "zelvo_0.3.14_amd64.deb", package));
        // The feed carries the whole .minisig text in base64, not just the signature line.
        signature = testing::base64_of_text(key->sign(folder / "zelvo_0.3.14_amd64.deb", "file:zelvo_0.3.14_amd64.deb", MinisignForm::Prehashed));
        settings.public_key = key->public_key_setting();
        settings.running_version = "0.3.13";
        settings.ca_file = server->certificate();
        settings.feed_url = server->url("/latest.json");
        server->routes().Get("/pkg.deb", [this](httplib::Request const&, httplib::Response& response) {
            // An empty served_package means the signed package; tests set it to serve other bytes
            // under the same signature.
            response.set_content(served_package.empty() ? package : served_package, "application/octet-stream");
        });
        server->routes().Get("/latest.json", [this](httplib::Request const&, httplib::Response& response) {
            response.set_content(feed, "application/json");
        });
        feed = feed_text("0.3.14", server->url("/pkg.deb"), signature);
    }

    // Yields an empty list when the folder was never created, so "nothing was written" holds
    // whether or not the updater made its scratch folder.
    std::vector<fs::path> files_below(fs::path const& dir)
    {
        std::vector<fs::path> files;
        if (fs::exists(dir))
            for (auto const& entry : fs::recursive_directory_iterator(dir))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        return files;
    }

    testing::TestFolder folder;
    std::optional<MinisignKey> key;
    std::optional<HttpsServer> server;
    std::string package;
    std::string served_package;
    std::string signature;
    std::string feed;
    UpdaterSettings settings;
};

TEST_F(UpdaterTest, OffersOnlyANewerRelease)
{
    struct Case {
        char const* offered;
        bool offered_to_user;
    };
    // v0.4 checks that a leading v is accepted; 0.3.13 equals running_version and 0.3.9 is older
    // numerically, and both must still give a successful check that holds no release.
    for (auto const& c : { Case { "0.3.14", true }, Case { "v0.4", true }, Case { "0.3.13", false }, Case { "0.3.9", false } }) {
        feed = feed_text(c.offered, server->url("/pkg.deb"), signature);
        auto release = check_for_update(settings);
        ASSERT_TRUE(release) << release.message();
        EXPECT_EQ(release->has_value(), c.offered_to_user) << c.offered;
    }
}

TEST_F(UpdaterTest, RefusesFeedsItCannotTrust)
{
    struct Case {
        char const* what;
        std::string feed_url;
        std::optional<fs::path> ca_file;
        std::string feed;
    };
    // Each case breaks one thing on a copy of the settings: a plain http feed address, a CA file
    // that does not exist, a feed that is not JSON, and a feed whose package address is plain
    // http.
    for (auto const& c : std::vector<Case> {
             { "http feed address", "http://127.0.0.1:1/latest.json", settings.ca_file, feed },
             { "certificate nobody trusts", settings.feed_url, folder / "missing.pem", feed },
             { "not JSON", settings.feed_url, settings.ca_file, "<html>oops</html>" },
             { "http package", settings.feed_url, settings.ca_file, feed_text("0.3.14", "http://127.0.0.1/pkg.deb", signature) },
         }) {
        auto s = settings;
        s.feed_url = c.feed_url;
        s.ca_file = c.ca_file;
        feed = c.feed;
        EXPECT_FALSE(check_for_update(s)) << c.what;
    }
}

TEST_F(UpdaterTest, DownloadsVerifiesAndReportsProgress)
{
    auto release = check_for_update(settings);
    ASSERT_TRUE(release && *release) << release.message();
    std::vector<ProgressEvent> events;
    auto file = download_verified_package(settings, **release, folder / "scratch", [&](ProgressEvent const& e) { events.push_back(e); });
    ASSERT_TRUE(file) << file.message();
    EXPECT_EQ(read_whole_file(*file).value(), package);
    // The saved file is named after the last segment of the package address, not after the signed
    // file's name.
    EXPECT_EQ(file->filename(), "pkg.deb");

    // At least Started, one Progress and Finished; every event between the first and last must be
    // Progress, and their chunk lengths must add up to the package size.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, ProgressEvent::Kind::Started);
    EXPECT_EQ(events.front().content_length, package.size());
    EXPECT_EQ(events.back().kind, ProgressEvent::Kind::Finished);
    std::uint64_t received = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, ProgressEvent::Kind::Progress);
        received += events[i].chunk_length;
    }
    EXPECT_EQ(received, package.size());
}

TEST_F(UpdaterTest, NeverWritesAPackageThatFailsVerification)
{
    struct Case {
        char const* what;
        std::string served;
        std::string version;
        std::string package_path;
    };
    auto flipped = package;
    // One bit flipped at offset 1000 keeps the size and the ar header, so only the signature check
    // can reject it.
    flipped[1000] ^= 0x01;
    for (auto const& c : std::vector<Case> {
             { "flipped bit", flipped, "0.3.14", "/pkg.deb" },
             { "cut short", package.substr(0, package.size() / 2), "0.3.14", "/pkg.deb" },
             { "missing package", package, "0.3.14", "/absent.deb" },
             { "valid signature, same version", package, "0.3.13", "/pkg.deb" },
             { "valid signature, older version", package, "0.3.2", "/pkg.deb" },
         }) {
        served_package = c.served;
        // The release is built directly rather than read from the feed, so versions that are not
        // newer reach download_verified_package without passing check_for_update.
        FeedRelease release { c.version, "", std::nullopt, server->url(c.package_path), signature };
        int events = 0;
        auto file = download_verified_package(settings, release, folder / "scratch", [&](ProgressEvent const&) { ++events; });
        EXPECT_FALSE(file) << c.what;
        EXPECT_TRUE(files_below(folder / "scratch").empty()) << c.what;
    }
}

TEST_F(UpdaterTest, RefusesAPackageSignedByAnotherKey)
{
    // A second key signs the same file in legacy form; the updater must reject it against
    // settings.public_key and say so in its message.
    MinisignKey stranger(folder.path(), "stranger");
    auto release = FeedRelease { "0.3.14", "", std::nullopt, server->url("/pkg.deb"),
        testing::base64_of_text(stranger.sign(folder / "zelvo_0.3.14_amd64.deb", "file:x", MinisignForm::Legacy)) };
    auto file = download_verified_package(settings, release, folder / "scratch", {});
    ASSERT_FALSE(file);
    EXPECT_NE(file.message().find("outra chave"), std::string::npos) << file.message();
    EXPECT_TRUE(files_below(folder / "scratch").empty());
}

} // namespace
} // namespace zelvo::update
