/*
 * Installs a Debian package by running dpkg or apt-get as a child process, and reports failure
 * with the tail of its output. install_package first prepares the throwaway root when one is
 * given, then builds the command with package_install_command. It spawns the command with stdin
 * from /dev/null and stdout and stderr sharing one pipe, reads that pipe until end of file, then
 * waits for the child. Only a normal exit with status zero counts as success.
 */
#include "platform/package_installer.h"

#include "common/file_io.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace zelvo::platform {

namespace fs = std::filesystem;

namespace {

// dpkg's own database inside the throwaway root, as an empty system would have it.
Result<void> prepare_throwaway_root(fs::path const& root)
{
    TRY_VOID(create_folders(root / "var/lib/dpkg/info"));
    TRY_VOID(create_folders(root / "var/lib/dpkg/updates"));
    TRY_VOID(create_folders(root / "var/log"));
    for (auto const* name : { "status", "available" }) {
        auto file = root / "var/lib/dpkg" / name;
        // An existing status or available file is kept, so preparing the same root again keeps
        // dpkg's records of earlier installs.
        if (!entry_exists(file, EntryKind::RegularFile))
            TRY_VOID(write_whole_file(file, ""));
    }
    return {};
}

std::string tail_of(std::string const& text, std::size_t limit)
{
    // Example: a 1000-character text with limit 600 keeps its last 600 characters, then trailing
    // newlines and spaces are dropped; shorter text is kept whole.
    auto start = text.size() > limit ? text.size() - limit : 0;
    auto tail = text.substr(start);
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == ' '))
        tail.pop_back();
    return tail;
}

} // namespace

std::vector<std::string> package_install_command(fs::path const& package, PackageInstallTarget const& target, bool running_as_root)
{
    auto absolute = fs::absolute(package).string();
    if (target.throwaway_root) {
        auto root = fs::absolute(*target.throwaway_root).string();
        // Dependencies belong to the real system, which this root is not.
        return { "dpkg", "--root=" + root, "--log=" + root + "/var/log/dpkg.log", "--force-depends",
            "--force-not-root", "--install", absolute };
    }
    std::vector<std::string> command;
    // pkexec is only prepended when the effective user is not root, as install_package reports
    // from geteuid.
    if (!running_as_root)
        command.push_back("pkexec");
    for (auto const* part : { "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y", "--no-install-recommends" })
        command.push_back(part);
    command.push_back(absolute); // apt-get takes a path (it has a "/") as a local package
    return command;
}

Result<void> install_package(fs::path const& package, PackageInstallTarget const& target)
{
    if (target.throwaway_root)
        TRY_VOID(prepare_throwaway_root(*target.throwaway_root));
    auto command = package_install_command(package, target, ::geteuid() == 0);

    std::array<int, 2> pipe_ends {};
    // O_CLOEXEC keeps the original pipe ends out of the child; the dup2 copies on descriptors 1
    // and 2 do not carry the flag, so only those survive exec.
    if (::pipe2(pipe_ends.data(), O_CLOEXEC) != 0)
        return make_error(std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    std::vector<char*> argv;
    for (auto& part : command)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (spawned != 0) {
        ::close(pipe_ends[0]);
        return make_error("não foi possível executar " + command.front() + ": " + std::strerror(spawned));
    }
    std::string output;
    std::array<char, 4096> buffer {};
    for (;;) {
        // A read interrupted by a signal is retried; end of file or any other error stops reading.
        auto got = ::read(pipe_ends[0], buffer.data(), buffer.size());
        if (got > 0)
            output.append(buffer.data(), static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(pipe_ends[0]);
    int status = 0;
    // waitpid is retried when a signal interrupts it, so status always comes from the child
    // itself.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    // A child that did not exit normally, such as one killed by a signal, is reported as
    // interrupted instead of with an exit code.
    auto how = WIFEXITED(status) ? "saiu com " + std::to_string(WEXITSTATUS(status)) : std::string("foi interrompido");
    return make_error("a instalação do pacote falhou (" + command.front() + " " + how + "): " + tail_of(output, 600));
}

} // namespace zelvo::platform
