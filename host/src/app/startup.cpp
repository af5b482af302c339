#include "app/startup.h"

#include "app/app_scheme_handler.h"
#include "app/asset_protocol.h"
#include "app/automation_settings.h"
#include "app/build_settings.h"
#include "app/commands.h"
#include "app/dev_server_proxy.h"
#include "app/embedded_assets.h"
#include "app/window_state.h"
#include "brand/company_icon.h"
#include "bridge/worker_pool.h"
#include "common/file_io.h"
#include "common/identity.h"
#include "platform/credential_store.h"
#include "platform/desktop_shell.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "records/install_records.h"
#include "store/app_cache_store.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace zelvo::app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kConfigurationStackBytes = 8 * 1024 * 1024;
constexpr std::size_t kRelayThreads = 4;
constexpr std::size_t kDownloadThreads = 8; // the picture sync runs eight downloads at once

struct LaunchOptions {
    bool automation { false };
    std::optional<std::string> automation_settings_script;
    UpdaterOverrides updater_overrides;
};

std::optional<std::string> environment_text(char const* name)
{
    char const* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

LaunchOptions parse_arguments(int argc, char** argv)
{
    LaunchOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation")
            options.automation = true;
    }
    // WebDriver starts the program with its inspector address set; automation is allowed
    // only then, never for an ordinary start that happens to pass the flag.
    char const* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
    if (!inspector || !*inspector)
        options.automation = false;
    if (options.automation) {
        if (char const* settings = std::getenv(kAutomationSettingsVariable); settings && *settings) {
            options.automation_settings_script = automation_settings_script(settings);
            if (!options.automation_settings_script)
                std::fprintf(stderr, "%s ignored: not an object of http(s) server addresses\n", kAutomationSettingsVariable);
            else
                options.updater_overrides.feed_url = automation_feed_url(settings);
        }
        options.updater_overrides.ca_file = environment_text(kAutomationCaFileVariable);
        options.updater_overrides.package_root = environment_text(kAutomationPackageRootVariable);
    }
    return options;
}

std::optional<fs::path> window_state_file()
{
    auto roaming = platform::roaming_data_dir();
    if (!roaming)
        return std::nullopt;
    return *roaming / kAppIdentifier / kWindowStateFileName;
}

// Services of the shell, set up in this order before anything else happens: window-state
// memory, native dialogs, the self-updater, the opener and process control. Only the first
// carries state here; dialogs, opener (see opener_allows) and process control are commands of
// the bridge, and the updater reads its feed and key from the build settings when it runs.
struct ShellServices {
    std::optional<fs::path> window_state_file;
};

ShellServices prepare_shell_services()
{
    return ShellServices { window_state_file() };
}

// The build's default profile, or nothing when the build leaves it empty. The page falls back
// to it right after the sidecar and writes it there, so the host must open that company's
// store from the very first start, or the first catalogue would land in another store.
std::optional<records::InstallProfile> build_default_profile()
{
    return records::trimmed_profile(settings::kDefaultProfileSlug, settings::kDefaultProfileDisplayName);
}

} // namespace

Result<void> run_startup_hook(AppServices& services)
{
    // 1. Installation folder: the steps that need it are skipped when it is unknown.
    services.install_dir = platform::executable_dir();

    // 2.-4. The company: the sidecar, else a single legacy company folder; then the two
    // text files beside the executable.
    auto roaming = platform::roaming_data_dir();
    auto profile = records::resolve_startup_profile(services.install_dir, build_default_profile(), roaming);

    // 5.-7. The data folder and the encrypted store in it, shared with the commands.
    auto data_dir = TRY(records::prepare_data_dir(profile, roaming));
    if (!services.credentials)
        services.credentials = platform::make_system_credential_store();
    services.store = TRY(store::open_store(data_dir, services.credentials));

    // 8. Company icon beside the executable; any failure keeps the default icon.
    if (services.install_dir && services.main_window) {
        auto icon = *services.install_dir / brand::kCompanyIconFileName;
        if (entry_exists(icon, EntryKind::RegularFile))
            (void)services.main_window->set_icon_from_file(icon);
    }

    // 9. Active-installation record; a failure only affects a later update's target.
    (void)records::record_active_install_dir(services.install_dir, platform::local_data_dir());

    // 10. Show the window.
    if (services.main_window)
        services.main_window->show();
    return {};
}

int run_program(int argc, char** argv)
{
    platform::remember_process_arguments(argc, argv);
    auto launch = parse_arguments(argc, argv);

    // 1. Shell services.
    auto shell_services = prepare_shell_services();

    AppServices services;
    services.updater_overrides = launch.updater_overrides;
    bridge::CommandTable table;
    register_all_commands(table, services);
    bridge::BackgroundLanes lanes(kRelayThreads, kDownloadThreads);
    std::optional<bridge::Dispatcher> dispatcher;
    std::optional<AppSchemeHandler> scheme_handler;
    // Set once the shell exists; workers read it to post their replies. The lanes are stopped
    // before the shell goes, so no worker ever sees a destroyed shell.
    std::atomic<platform::DesktopShell*> shell_pointer { nullptr };

    // 2. Configuration, built on its own thread with a large stack.
    std::optional<platform::ShellOptions> options;
    std::string configuration_error;
    bool started = platform::run_on_thread_with_stack(kConfigurationStackBytes, [&] {
        try {
            platform::ShellOptions o;
            o.window.label = kMainWindowLabel;
            o.window.title = kInitialWindowTitle;
            o.window.width = kWindowWidth;
            o.window.height = kWindowHeight;
            o.window.min_width = kWindowMinWidth;
            o.window.min_height = kWindowMinHeight;
            o.window.maximized = true;
            o.window.visible = false;
            o.automation = launch.automation;

            // Development: the page comes from the Vite server, served under our own scheme.
            std::string dev_url = development_server_url(
                settings::kDevelopmentBuild ? BuildKind::Development : BuildKind::Release, settings::kDevUrl,
                std::getenv("ZELVO_DEV_URL"));
            o.start_url = std::string(kAppOrigin) + "/";

            auto token = make_launch_token();
            // The token only ever enters the app's own documents; a web page the view is led to
            // (a link without target) gets the link handling alone.
            std::string const app_documents = std::string(kAppOrigin) + "/*";
            o.top_frame_scripts = {
                { bridge_bootstrap_script(token), { app_documents } },
                { link_interception_script(), {} },
            };
            if (launch.automation_settings_script)
                o.top_frame_scripts.push_back({ *launch.automation_settings_script, { app_documents } });

            auto scopes = std::make_shared<AssetScopes>(AssetScopes::for_this_program());
            dispatcher.emplace(table, lanes, [&shell_pointer](std::function<void()> task) {
                if (auto* shell = shell_pointer.load())
                    shell->post_to_main(std::move(task));
            });
            scheme_handler.emplace(*dispatcher, token, [dev_url](platform::SchemeRequest const& request) -> std::optional<platform::SchemeResponse> {
                if (!dev_url.empty())
                    return fetch_from_dev_server(dev_url, request.query.empty() ? request.path : request.path + "?" + request.query);
                auto asset = serve_embedded(embedded_asset_table(), embedded_asset_blob(), request.path);
                if (!asset)
                    return std::nullopt;
                return platform::SchemeResponse { 200, asset->mime, std::move(asset->body), { { "Cache-Control", "no-cache" } } };
            });
            o.callbacks.app_scheme = [&scheme_handler](platform::SchemeRequest const& request, platform::SchemeResponder respond) {
                scheme_handler->handle(request, std::move(respond));
            };
            o.callbacks.asset_scheme = [scopes](std::string const& path) { return serve_asset(*scopes, path); };
            options = std::move(o);
        } catch (std::exception const& e) {
            configuration_error = e.what();
        }
    });
    if (!started) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
        return 1;
    }
    if (!options) {
        std::fprintf(stderr, "%s\n", configuration_error.c_str());
        return 1;
    }

    // 3. The main window, hidden and maximized; then the remembered state, if any.
    auto created = platform::DesktopShell::create(std::move(*options));
    if (!created) {
        std::fprintf(stderr, "%s\n", created.message().c_str());
        return 1;
    }
    auto shell = std::move(created.value());
    shell_pointer = shell.get();
    // On every way out, before the shell is destroyed: cancel running transfers, drop queued
    // ones and wait for the workers, so none posts to a dead shell and the process ends when
    // the window closes, not when the last download gives up.
    struct StopLanesFirst {
        bridge::BackgroundLanes& lanes;
        std::atomic<platform::DesktopShell*>& shell;
        ~StopLanesFirst()
        {
            lanes.stop();
            shell = nullptr;
        }
    } stop_lanes_first { lanes, shell_pointer };
    services.shell = shell.get();
    services.main_window = &shell->main_window();
    if (shell_services.window_state_file) {
        if (auto remembered = read_window_state(*shell_services.window_state_file, kMainWindowLabel))
            shell->main_window().apply_geometry(*remembered);
    }

    // 4. The start-up hook.
    if (auto hook = run_startup_hook(services); !hook) {
        std::fprintf(stderr, "%s\n", hook.message().c_str());
        return 1;
    }

    // 5. The event loop; the window's state is remembered on the way out.
    shell->on_before_exit([&shell_services, window = &shell->main_window()] {
        if (shell_services.window_state_file)
            (void)write_window_state(*shell_services.window_state_file, kMainWindowLabel, window->geometry());
    });
    return shell->run();
}

} // namespace zelvo::app
