/*
 * Registers the brand-asset and company-icon commands. Each handler reads its arguments, derives
 * the cache root from folders.local_data() on every call, and calls into brand. `install_dir` and
 * `main_window` are captured by reference, so values filled in later during start-up are read when
 * a command runs. `folders` and `start_shortcut_refresh` are copied into the handlers.
 */
#include "commands/brand_commands.h"

#include "brand/brand_assets.h"
#include "brand/company_icon.h"
#include "cache/file_cache.h"
#include "commands/reply_values.h"
#include "common/identity.h"
#include "common/utf8.h"

namespace zelvo::commands {

void register_brand_commands(bridge::CommandTable& table, platform::UserFolders folders,
    std::optional<std::filesystem::path> const& install_dir, platform::MainWindow* const& main_window,
    std::function<void(platform::ShortcutRefresh)> start_shortcut_refresh)
{
    using bridge::Args;
    using bridge::RunsOn;

    // Brand assets live in the file cache's folder, so clearing the cache clears them too.
    table.add("get_company_brand_dir", RunsOn::MainThread, [folders](Args const& args) -> Result<Json> {
        auto slug = TRY(args.text("slug"));
        auto root = TRY(cache::cache_root(folders.local_data()));
        // The brand folder is returned as text through path_text; nothing here creates it.
        return Json(path_text(TRY(brand::brand_dir(root, slug))));
    });

    table.add("get_company_brand_asset_path", RunsOn::MainThread, [folders, &install_dir](Args const& args) -> Result<Json> {
        auto slug = TRY(args.text("slug"));
        auto kind = TRY(args.text("kind"));
        auto root = TRY(cache::cache_root(folders.local_data()));
        // The roaming data folder and the install folder are handed to find_brand_asset as its
        // BrandSources.
        brand::BrandSources sources { folders.roaming_data(), install_dir };
        // When no asset is found, the page gets JSON null.
        return text_or_null(TRY(brand::find_brand_asset(root, slug, kind, sources)));
    });

    table.add("save_company_brand_asset", RunsOn::MainThread, [folders](Args const& args) -> Result<Json> {
        auto slug = TRY(args.text("slug"));
        auto kind = TRY(args.text("kind"));
        auto extension = TRY(args.text("extension"));
        auto data = TRY(args.bytes("data"));
        auto root = TRY(cache::cache_root(folders.local_data()));
        // The byte view from as_bytes is used within the statement that owns `data`.
        return Json(TRY(brand::save_brand_asset(root, slug, kind, extension, as_bytes(data))));
    });

    table.add("refresh_company_icon", RunsOn::MainThread,
        [&install_dir, &main_window, start_shortcut_refresh](Args const& args) -> Result<Json> {
            auto icon_path = TRY(args.text("iconPath"));
            auto display_name = TRY(args.optional_text("displayName"));
            // The targets are rebuilt on every call from the current slot values.
            brand::CompanyIconTargets targets { install_dir, main_window, kExecutableBaseName, start_shortcut_refresh };
            // Nothing the refresh produces reaches the page; the command answers null once its
            // arguments are read.
            brand::refresh_company_icon(icon_path, display_name, targets);
            return Json(nullptr);
        });
}

} // namespace zelvo::commands
