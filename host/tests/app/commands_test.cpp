#include "app/commands.h"

#include <gtest/gtest.h>

#include <map>

using namespace zelvo;

namespace {

// Every command the page can call and where it runs: the page's network and download calls on
// the worker pool, everything else (the store above all) on the main thread. A command added
// or moved without a row here fails.
TEST(Commands, EveryRegisteredCommandRunsOnItsThread)
{
    std::map<std::string, std::string> const expected = {
        { "get_app_cache", "main" },
        { "save_app_cache", "main" },
        { "delete_app_cache", "main" },
        { "recover_install_profile_from_cache", "main" },
        { "read_install_sidecar_profile", "main" },
        { "write_install_sidecar_profile", "main" },
        { "refresh_company_icon", "main" },
        { "get_company_brand_dir", "main" },
        { "get_company_brand_asset_path", "main" },
        { "save_company_brand_asset", "main" },
        { "get_catalog_list", "main" },
        { "save_catalog_list", "main" },
        { "has_catalog_list", "main" },
        { "save_cache_file", "main" },
        { "get_cache_file_path", "main" },
        { "cache_file_exists", "main" },
        { "resolve_cache_file", "main" },
        { "clear_asset_cache", "main" },
        { "claim_update_target", "main" },
        { "save_pdf", "main" },
        { "download_remote_bytes", "download lane" },
        { "download_cache_file", "download lane" },
        { "http_request", "relay lane" },
        // The shell's own services, called by the page through the same bridge.
        { "plugin:window|set_title", "main" },
        { "plugin:app|version", "main" },
        { "plugin:opener|open_url", "main" },
        { "plugin:process|exit", "main" },
        { "plugin:process|restart", "main" },
        // The self-updater: the feed on the relay lane, the package on the download lane.
        { "plugin:updater|check", "relay lane" },
        { "plugin:updater|download_and_install", "download lane" },
        { "plugin:updater|take_progress", "main" },
    };
    app::AppServices services;
    bridge::CommandTable table;
    app::register_all_commands(table, services);
    std::map<std::string, std::string> registered;
    for (auto const& name : table.names())
    {
        switch (table.find(name)->runs_on) {
        case bridge::RunsOn::MainThread: registered[name] = "main"; break;
        case bridge::RunsOn::RelayLane: registered[name] = "relay lane"; break;
        case bridge::RunsOn::DownloadLane: registered[name] = "download lane"; break;
        }
    }
    EXPECT_EQ(registered, expected);
}

} // namespace
