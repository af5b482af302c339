// Runs the built program itself: start-up in one command, graceful stop, and the dumps other
// tests and benchmarks use.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn takes the environment explicitly; this POSIX global passes the test's own
// environment to the child.
extern char** environ;

namespace {

// A spawned server: its process id, -1 when spawning failed, and the read end of a pipe carrying
// its standard output.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// The child gets the pipe's write end as standard output and closes the read end. The parent
// closes the write end after spawning, so its reads see end of file once the child exits. The
// binary's path also serves as argv[0]. A failed pipe gives pid -1 and out -1.
Child spawn(std::vector<std::string> args)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    args.insert(args.begin(), CATALOG_SERVER_BINARY);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, CATALOG_SERVER_BINARY, &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    child.out = pipe_fds[0];
    return child;
}

// Reads one byte at a time until a newline, end of file or a read error, and returns the line
// without its newline; at end of file the result is empty.
std::string read_line(int fd)
{
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Drains the child's output to end of file so it never blocks on a full pipe, then waits for it;
// an empty output line also ends the drain. Returns the exit code, or -1 when spawning failed or
// the child did not exit normally.
int run_to_end(std::vector<std::string> args)
{
    auto child = spawn(std::move(args));
    if (child.pid < 0)
        return -1;
    while (!read_line(child.out).empty()) { }
    close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

}

TEST(CatalogServerProgram, StartsInOneCommandServesAndStopsOnSignal)
{
    auto data_dir = std::filesystem::temp_directory_path() / ("catalog-server-cli-" + std::to_string(getpid()));
    // Port 0 lets the program choose; its first output line names the port after "port ". The
    // --fault option makes the plate route answer 502.
    auto child = spawn({ "--port", "0", "--quiet", "--data-dir", data_dir.string(), "--fault", "plate:status:502" });
    ASSERT_GT(child.pid, 0);
    auto line = read_line(child.out);
    auto at = line.find("port ");
    ASSERT_NE(at, std::string::npos) << line;
    int port = std::stoi(line.substr(at + 5));

    std::ifstream settings_file(CATALOG_SERVER_DEFAULT_SETTINGS);
    auto settings = nlohmann::json::parse(settings_file);
    auto token = settings["apiToken"].get<std::string>();
    httplib::Client client("127.0.0.1", port);
    // The token comes from the default settings file; "//list" is the route form the server
    // accepts.
    auto company = client.Get("/api/companies//list/" + token + "?company=rodaforte");
    ASSERT_TRUE(company);
    EXPECT_EQ(company->status, 200);
    EXPECT_EQ(nlohmann::json::parse(company->body)[0]["nome"], "Roda Forte Autopeças Ltda");
    auto plate = client.Get("/api/plate/ABC1D23/" + token + "?company=rodaforte");
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->status, 502) << "the --fault option is applied";

    // Pictures land in the data folder and are served from it the second time.
    auto first = client.Get("/media/products/101/10002/1.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_TRUE(std::filesystem::exists(data_dir / "media-20251" / "products" / "101" / "10002" / "1.png"));
    EXPECT_EQ(client.Get("/media/products/101/10002/1.png")->body, first->body);

    // SIGTERM must end the program with status 0, which is the graceful stop this test checks.
    kill(child.pid, SIGTERM);
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::filesystem::remove_all(data_dir);
}

TEST(CatalogServerProgram, DumpsAreDeterministicFiles)
{
    auto dir = std::filesystem::temp_directory_path() / ("catalog-server-dump-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Two runs with the default seed must write identical files, and seed 9 must write a different
    // one.
    ASSERT_EQ(run_to_end({ "--dump-products", "1500", "--out", (dir / "a.json").string() }), 0);
    ASSERT_EQ(run_to_end({ "--dump-products", "1500", "--out", (dir / "b.json").string() }), 0);
    ASSERT_EQ(run_to_end({ "--dump-products", "1500", "--seed", "9", "--out", (dir / "c.json").string() }), 0);
    ASSERT_EQ(run_to_end({ "--dump-categories", "--out", (dir / "categories.json").string() }), 0);
    auto a = slurp(dir / "a.json");
    EXPECT_EQ(a, slurp(dir / "b.json"));
    EXPECT_NE(a, slurp(dir / "c.json"));
    EXPECT_EQ(nlohmann::json::parse(a)["products"].size(), 1500u);
    EXPECT_TRUE(nlohmann::json::parse(slurp(dir / "categories.json"))["categorias"].is_array());

    // A malformed count, an unknown company and an unknown fault mode must each make the program
    // exit with status 2.
    EXPECT_EQ(run_to_end({ "--dump-products", "12x", "--out", (dir / "d.json").string() }), 2);
    EXPECT_EQ(run_to_end({ "--dump-products", "5", "--company", "nobody", "--out", (dir / "d.json").string() }), 2);
    EXPECT_EQ(run_to_end({ "--fault", "products:explode" }), 2);
    std::filesystem::remove_all(dir);
}
