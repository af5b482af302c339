#include "platform/process.h"

#include "platform/known_folders.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::platform {

namespace {

struct LaunchRecord {
    std::vector<std::string> arguments;
    // Read at start-up: later the link names the replaced file ("… (deleted)") once an
    // update has put a new program in its place.
    std::optional<std::filesystem::path> executable;
};

LaunchRecord& launch_record()
{
    static LaunchRecord record;
    return record;
}

} // namespace

void remember_process_arguments(int argc, char** argv)
{
    auto& record = launch_record();
    record.arguments.assign(argv, argv + argc);
    record.executable = executable_path();
}

Result<void> restart_process()
{
    auto const& record = launch_record();
    if (!record.executable)
        return make_error("não foi possível reiniciar: caminho do programa desconhecido");
    std::vector<char*> argv;
    for (auto const& argument : record.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    if (argv.empty())
        argv.push_back(const_cast<char*>("ZelvoDesktop"));
    argv.push_back(nullptr);
    execv(record.executable->c_str(), argv.data());
    return make_error(std::string("não foi possível reiniciar: ") + std::strerror(errno));
}

} // namespace zelvo::platform
