/*
 * Registers the page's cache, brand-asset and company-icon commands. Each handler reads all of its
 * arguments, finds the cache root, calls one cache or brand function and wraps the result in JSON.
 * Any failing step returns through TRY as the command's error text. Every command runs on the main
 * thread except download_cache_file, which runs on the download lane and passes the lane's stop
 * token so a shutdown can abort the transfer.
 */
#include "cache/cache_commands.h"

#include "app/app_identity.h"
#include "cache/brand_assets.h"
#include "cache/cache_paths.h"
#include "cache/company_icon.h"
#include "cache/file_cache.h"
#include "net/download.h"
#include "platform/known_folders.h"
#include "platform/shortcut_refresh.h"

namespace zelvo::cache {

namespace {

// The returned view borrows `data`'s storage, so it is only used within the same statement as the
// vector it views.
std::string_view as_bytes(std::vector<std::uint8_t> const& data)
{
    return { reinterpret_cast<char const*>(data.data()), data.size() };
}

Json path_or_null(std::optional<std::string> const& path)
{
    // An absent path reaches the page as JSON null, not as an empty string.
    return path ? Json(*path) : Json(nullptr);
}

} // namespace

void register_cache_commands(bridge::CommandTable& table, app::AppServices& services)
{
    using bridge::Args;
    using bridge::RunsOn;

    table.add("save_cache_file", RunsOn::MainThread, [](Args const& args) -> Result<Json> {
        // Arguments are read before the cache root, so a malformed call fails on its arguments
        // before any file system work.
        auto relative = TRY(args.text("relativePath"));
        auto data = TRY(args.bytes("data"));
        auto root = TRY(cache_root());
        return Json(TRY(save_cache_file(root, relative, as_bytes(data))));
    });

    table.add("cache_file_exists", RunsOn::MainThread, [](Args const& args) -> Result<Json> {
        auto relative = TRY(args.text("relativePath"));
        auto root = TRY(cache_root());
        return Json(TRY(cache_file_exists(root, relative)));
    });

    table.add("get_cache_file_path", RunsOn::MainThread, [](Args const& args) -> Result<Json> {
        auto relative = TRY(args.text("relativePath"));
        auto root = TRY(cache_root());
        return Json(TRY(get_cache_file_path(root, relative)));
    });

    table.add("resolve_cache_file", RunsOn::MainThread, [](Args const& args) -> Result<Json> {
        auto base = TRY(args.text("basePath"));
        auto extensions = TRY(args.text_list("extensions"));
        auto root = TRY(cache_root());
        return path_or_null(TRY(resolve_cache_file(root, base, extensions)));
    });

    // Takes no arguments; any members the page sends are ignored.
    table.add("clear_asset_cache", RunsOn::MainThread, [](Args const&) -> Result<Json> {
        auto root = TRY(cache_root());
        TRY_VOID(clear_asset_cache(root));
        return Json(nullptr);
    });

    table.add("download_cache_file", RunsOn::DownloadLane, [](Args const& args) -> Result<Json> {
        auto url = TRY(args.text("url"));
        auto relative = TRY(args.text("relativePath"));
        auto root = TRY(cache_root());
        // The transfer is bounded by kDownloadTimeLimit and is also aborted when the lane's stop
        // token is set.
        return Json(TRY(download_cache_file(root, url, relative, net::kDownloadTimeLimit, args.stop_token())));
    });

    table.add("get_company_brand_dir", RunsOn::MainThread, [](Args const& args) -> Result<Json> {
        auto slug = TRY(args.text("slug"));
        auto root = TRY(cache_root());
        return Json(path_text(TRY(brand_dir(root, slug))));
    });

    // `services` is captured by reference, so it must outlive the table; its members are read at
    // call time, not at registration.
    table.add("get_company_brand_asset_path", RunsOn::MainThread, [&services](Args const& args) -> Result<Json> {
        auto slug = TRY(args.text("slug"));
        auto kind = TRY(args.text("kind"));
        auto root = TRY(cache_root());
        // The roaming data folder and the install folder are handed to find_brand_asset as its
        // BrandSources, with the cache root and the slug.
        BrandSources sources { platform::roaming_data_dir(), services.install_dir };
        return path_or_null(TRY(find_brand_asset(root, slug, kind, sources)));
    });

    table.add("save_company_brand_asset", RunsOn::MainThread, [](Args const& args) -> Result<Json> {
        auto slug = TRY(args.text("slug"));
        auto kind = TRY(args.text("kind"));
        auto extension = TRY(args.text("extension"));
        auto data = TRY(args.bytes("data"));
        auto root = TRY(cache_root());
        return Json(TRY(save_brand_asset(root, slug, kind, extension, as_bytes(data))));
    });

    table.add("refresh_company_icon", RunsOn::MainThread, [&services](Args const& args) -> Result<Json> {
        auto icon_path = TRY(args.text("iconPath"));
        auto display_name = TRY(args.optional_text("displayName"));
        // The targets are built on every call, so an install folder or main window filled in after
        // registration is seen.
        CompanyIconTargets targets { services.install_dir, services.main_window, app::kExecutableBaseName,
            platform::start_shortcut_refresh };
        // Nothing the refresh produces reaches the page; the command answers null once its
        // arguments are read.
        refresh_company_icon(icon_path, display_name, targets);
        return Json(nullptr);
    });
}

} // namespace zelvo::cache
