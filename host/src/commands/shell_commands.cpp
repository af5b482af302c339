/*
 * Registers the shell commands the page calls directly, all on the main thread: window title,
 * version, URL opening, exit and restart. Commands that need the window read the shell pointer
 * slot by reference at call time and return an error while it is still null. Exit and restart post
 * their work to the main loop instead of acting at once, so the reply reaches the page first.
 */
#include "commands/shell_commands.h"

#include "common/identity.h"
#include "platform/desktop_shell.h"
#include "platform/process.h"

#include <regex>

namespace zelvo::commands {

bool opener_allows(std::string_view url)
{
    static std::regex const pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    return std::regex_search(url.begin(), url.end(), pattern);
}

void register_shell_commands(bridge::CommandTable& table, platform::DesktopShell* const& shell)
{
    using bridge::Args;
    using bridge::RunsOn;

    table.add("plugin:window|set_title", RunsOn::MainThread, [&shell](Args const& args) -> Result<Json> {
        auto title = TRY(args.text("title"));
        if (!shell)
            return make_error("janela principal indisponível");
        shell->main_window().set_title(title);
        return Json(nullptr);
    });

    table.add("plugin:app|version", RunsOn::MainThread, [](Args const&) -> Result<Json> {
        return Json(std::string(kVersion));
    });

    table.add("plugin:opener|open_url", RunsOn::MainThread, [](Args const& args) -> Result<Json> {
        auto url = TRY(args.text("url"));
        if (!opener_allows(url))
            return make_error("Not allowed to open url " + url);
        TRY_VOID(platform::open_in_default_program(url));
        return Json(nullptr);
    });

    table.add("plugin:process|exit", RunsOn::MainThread, [&shell](Args const& args) -> Result<Json> {
        auto code = TRY(args.optional_integer("code"));
        if (!shell)
            return make_error("shell indisponível");
        // Leave after the reply has gone out.
        auto* the_shell = shell;
        // The pointer is copied out of the slot so the posted task holds the shell itself; a
        // missing code exits with 0.
        int exit_code = static_cast<int>(code.value_or(0));
        the_shell->post_to_main([the_shell, exit_code] { the_shell->quit(exit_code); });
        return Json(nullptr);
    });

    table.add("plugin:process|restart", RunsOn::MainThread, [&shell](Args const&) -> Result<Json> {
        if (!shell)
            return make_error("shell indisponível");
        auto* the_shell = shell;
        // Within one posted task, quit(0) is requested before the new process is started; the
        // restart's result is discarded.
        the_shell->post_to_main([the_shell] {
            the_shell->quit(0);
            (void)platform::restart_process();
        });
        return Json(nullptr);
    });
}

} // namespace zelvo::commands
