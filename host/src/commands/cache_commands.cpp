/*
 * Registers the file-cache commands. Each handler captures `folders` by value, reads its arguments
 * first, and derives the cache root from folders.local_data() on every call, so a missing local
 * folder fails each call with cache_root's error. Every command runs on the main thread except
 * download_cache_file, which runs on the download lane with the lane's stop token.
 */
#include "commands/cache_commands.h"

#include "cache/file_cache.h"
#include "commands/reply_values.h"
#include "net/download.h"

namespace zelvo::commands {

void register_cache_commands(bridge::CommandTable& table, platform::UserFolders folders)
{
    using bridge::Args;
    using bridge::RunsOn;

    table.add("save_cache_file", RunsOn::MainThread, [folders](Args const& args) -> Result<Json> {
        auto relative = TRY(args.text("relativePath"));
        auto data = TRY(args.bytes("data"));
        // The root comes after the arguments, so a malformed call is reported as an argument error
        // first.
        auto root = TRY(cache::cache_root(folders.local_data()));
        return Json(TRY(cache::save_cache_file(root, relative, as_bytes(data))));
    });

    table.add("cache_file_exists", RunsOn::MainThread, [folders](Args const& args) -> Result<Json> {
        auto relative = TRY(args.text("relativePath"));
        auto root = TRY(cache::cache_root(folders.local_data()));
        return Json(TRY(cache::cache_file_exists(root, relative)));
    });

    table.add("get_cache_file_path", RunsOn::MainThread, [folders](Args const& args) -> Result<Json> {
        auto relative = TRY(args.text("relativePath"));
        auto root = TRY(cache::cache_root(folders.local_data()));
        return Json(TRY(cache::get_cache_file_path(root, relative)));
    });

    table.add("resolve_cache_file", RunsOn::MainThread, [folders](Args const& args) -> Result<Json> {
        auto base = TRY(args.text("basePath"));
        // Each entry of the list is appended to basePath as given, dot included.
        auto extensions = TRY(args.text_list("extensions"));
        auto root = TRY(cache::cache_root(folders.local_data()));
        // The page gets JSON null when none of the candidates exists.
        return text_or_null(TRY(cache::resolve_cache_file(root, base, extensions)));
    });

    table.add("clear_asset_cache", RunsOn::MainThread, [folders](Args const&) -> Result<Json> {
        // Everything below the root is deleted, brand assets included, before the folder is made
        // again.
        auto root = TRY(cache::cache_root(folders.local_data()));
        TRY_VOID(cache::clear_asset_cache(root));
        return Json(nullptr);
    });

    table.add("download_cache_file", RunsOn::DownloadLane, [folders](Args const& args) -> Result<Json> {
        auto url = TRY(args.text("url"));
        auto relative = TRY(args.text("relativePath"));
        auto root = TRY(cache::cache_root(folders.local_data()));
        // The download is bounded by kDownloadTimeLimit and aborted when the lane's stop token is
        // set; a stopped or failed transfer leaves an older file in place.
        return Json(TRY(cache::download_cache_file(root, url, relative, net::kDownloadTimeLimit, args.stop_token())));
    });
}

} // namespace zelvo::commands
