/*
 * Tests net::download against local servers and checks that the download_remote_bytes command
 * returns bytes as JSON integers. A raw socket server checks how status codes become messages and
 * which request headers are sent. A stalling server checks the total time limit. A self-signed
 * openssl s_server checks that the certificate is verified. An httplib loopback server feeds the
 * command test.
 */
#include "commands/net_commands.h"
#include "net/download.h"
#include "support/loopback_server.h"

#include "bridge/command_table.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace zelvo;
using namespace zelvo::testing;

namespace {

TEST(Download, NonSuccessStatusesNameCodeAndReason)
{
    // The handler gets the raw request text and the client socket, and writes its whole reply by
    // hand.
    RawServer server([](std::string const& request, int fd) {
        // "GET /404 HTTP/1.1" answers with status 404, and so on; the server's own reason
        // phrase is deliberately odd so the message shows the standard one.
        int status = std::stoi(request.substr(5, 3));
        send_all(fd, http_reply(status, "Whatever", "corpo"));
    });
    struct Case {
        int status;
        std::string message;
    };
    Case const cases[] = {
        { 404, "Falha ao baixar arquivo (404 Not Found)" },
        { 500, "Falha ao baixar arquivo (500 Internal Server Error)" },
        { 403, "Falha ao baixar arquivo (403 Forbidden)" },
        { 418, "Falha ao baixar arquivo (418 I'm a teapot)" },
        { 304, "Falha ao baixar arquivo (304 Not Modified)" },
        { 429, "Falha ao baixar arquivo (429 Too Many Requests)" },
        { 599, "Falha ao baixar arquivo (599 <unknown status code>)" },
        { 299, "" }, // any 2xx is a success
        { 204, "" },
    };
    for (auto const& c : cases) {
        // Each case calls download with its default time limit and reaches a path that sets the
        // status.
        auto result = net::download(server.url("/" + std::to_string(c.status)));
        if (c.message.empty()) {
            ASSERT_TRUE(result) << c.status << ": " << result.message();
            continue;
        }
        ASSERT_FALSE(result) << c.status;
        EXPECT_EQ(result.message(), c.message);
    }
    // Fixed client settings: a plain GET without User-Agent.
    for (auto const& request : server.requests()) {
        EXPECT_EQ(request.substr(0, 4), "GET ");
        EXPECT_EQ(request.find("User-Agent"), std::string::npos);
        EXPECT_NE(request.find("Accept: */*"), std::string::npos);
    }
}

TEST(Download, LimitCoversTheWholeBodyWhileBytesStillArrive)
{
    RawServer server([](std::string const&, int fd) {
        // Promises 1000 bytes, then sends 10 every 100 ms, so the full body would take about 10 s;
        // the loop stops once a send fails because the client has hung up.
        send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n");
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!send_all(fd, "0123456789"))
                return;
        }
    });
    // The whole body would arrive after 10 s; a 2 s limit cuts it.
    auto result = net::download(server.url("/stall"), std::chrono::seconds(2));
    ASSERT_FALSE(result);
    // Only part of the error text is matched, because the rest of the timeout message can vary.
    EXPECT_NE(result.message().find("Operation timed out"), std::string::npos) << result.message();
}

TEST(Download, TlsCertificatesAreVerified)
{
    if (std::system("command -v openssl > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "the openssl command is not installed";
    TestFolder folder;
    std::string const key = (folder / "key.pem").string(), certificate = (folder / "cert.pem").string();
    std::string const make_certificate = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + certificate + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(make_certificate.c_str()), 0);

    // The server picks its own port and reports it ("ACCEPT 127.0.0.1:<port>") once it listens.
    std::string const report = (folder / "server.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's stdout goes to the report file that is polled for the port, and stderr is
    // discarded.
    posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Port 0 makes the operating system pick a free port.
    char const* argv[] = { "openssl", "s_server", "-www", "-accept", "127.0.0.1:0", "-cert", certificate.c_str(),
        "-key", key.c_str(), nullptr };
    pid_t server = 0;
    int spawned = ::posix_spawnp(&server, "openssl", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    std::string port;
    // Polls up to 1000 times with a 10 ms pause, about 10 s, until the ACCEPT line is complete up
    // to its newline.
    for (int i = 0; i < 1000 && port.empty(); ++i) {
        auto text = read_file(report).value_or("");
        auto at = text.find("ACCEPT 127.0.0.1:");
        auto end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos)
            port = text.substr(at + 17, end - at - 17);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Starts as an error so that the assertion below fails with a reason when no port was
    // reported.
    Result<std::string> result = make_error("the TLS server reported no port");
    if (!port.empty())
        result = net::download("https://127.0.0.1:" + port + "/");
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);

    // A self-signed certificate is not trusted: no exception for loopback or anything else.
    ASSERT_FALSE(result);
    EXPECT_NE(result.message().find("SSL certificate problem"), std::string::npos) << result.message();
}

TEST(DownloadRemoteBytes, ReturnsEveryByteAsAnInteger)
{
    std::string all_bytes;
    for (int i = 0; i < 256; ++i)
        all_bytes.push_back(static_cast<char>(i));
    // All 256 byte values twice, 512 bytes in all.
    all_bytes += all_bytes;
    LoopbackServer server([&](httplib::Server& s) {
        s.Get("/bytes", [&](auto const&, auto& res) { res.set_content(all_bytes, "application/octet-stream"); });
        s.Get("/gone", [](auto const&, auto& res) { res.status = 410; });
    });
    bridge::CommandTable table;
    commands::register_net_commands(table);
    auto const* command = table.find("download_remote_bytes");
    ASSERT_NE(command, nullptr);
    // The command is registered to run on the download lane.
    EXPECT_EQ(command->runs_on, bridge::RunsOn::DownloadLane);

    auto result = bridge::run_handler(command->handler, bridge::Args("download_remote_bytes", Json { { "url", server.url("/bytes") } }));
    ASSERT_TRUE(result) << result.message();
    ASSERT_TRUE(result->is_array());
    ASSERT_EQ(result->size(), all_bytes.size());
    for (std::size_t i = 0; i < all_bytes.size(); ++i)
        ASSERT_EQ((*result)[i].get<int>(), static_cast<unsigned char>(all_bytes[i])) << i;

    auto gone = bridge::run_handler(command->handler, bridge::Args("download_remote_bytes", Json { { "url", server.url("/gone") } }));
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.message(), "Falha ao baixar arquivo (410 Gone)");
}

} // namespace
