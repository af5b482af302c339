/*
 * Stateless cache operations over one root folder. Each one first resolves the page's relative
 * path through resolve_cache_path, so a refused path fails before the disk is touched. Writes go
 * through write_file_replacing, and lookups only test whether an entry exists. Results come back
 * as the path text the page receives.
 */
#include "cache/file_cache.h"

#include "cache/cache_paths.h"
#include "common/file_io.h"
#include "common/identity.h"
#include "net/download.h"

#include <system_error>

namespace zelvo::cache {

namespace fs = std::filesystem;

Result<fs::path> cache_root(std::optional<fs::path> const& local)
{
    // Without a local data folder there is no cache root, and every cache command fails with this
    // text.
    if (!local)
        return make_error(kLocalDataUnavailableMessage);
    return *local / kAppIdentifier;
}

Result<std::string> save_cache_file(fs::path const& root, std::string_view relative, std::string_view bytes)
{
    auto target = TRY(resolve_cache_path(root, relative));
    TRY_VOID(write_file_replacing(target.path, bytes));
    return target.text;
}

Result<bool> cache_file_exists(fs::path const& root, std::string_view relative)
{
    auto target = TRY(resolve_cache_path(root, relative));
    return entry_exists(target.path);
}

Result<std::string> get_cache_file_path(fs::path const& root, std::string_view relative)
{
    auto target = TRY(resolve_cache_path(root, relative));
    // A missing file is an error here, unlike cache_file_exists, which answers false.
    if (!entry_exists(target.path))
        return make_error(kNotInCacheMessage);
    return target.text;
}

Result<std::optional<std::string>> resolve_cache_file(fs::path const& root, std::string_view base,
    std::vector<std::string> const& extensions)
{
    // Extensions are tried in the given order and the first existing file wins. With base
    // "companies/12/logo" and [".png", ".jpg"], logo.png is checked before logo.jpg. A refused
    // candidate ends the whole search with an error, and an empty list yields nothing.
    for (auto const& extension : extensions) {
        auto candidate = TRY(resolve_cache_path(root, std::string(base) + extension));
        if (entry_exists(candidate.path))
            return std::optional<std::string>(candidate.text);
    }
    return std::optional<std::string>();
}

Result<void> clear_asset_cache(fs::path const& root)
{
    std::error_code error;
    // remove_all on a root that does not exist removes nothing and sets no error, so clearing an
    // absent cache still creates its folder.
    fs::remove_all(root, error);
    if (error)
        return file_system_error(error, root);
    TRY_VOID(create_folders(root));
    return {};
}

Result<std::string> download_cache_file(fs::path const& root, std::string const& url, std::string_view relative,
    std::chrono::milliseconds time_limit, std::stop_token stop)
{
    // A refused path is known before any byte is fetched.
    (void)TRY(resolve_cache_path(root, relative));
    auto bytes = TRY(net::download(url, time_limit, std::move(stop)));
    // Resolve again: the folders may have changed while the body arrived.
    auto target = TRY(resolve_cache_path(root, relative));
    // The file is written only after net::download has returned the whole body.
    TRY_VOID(write_file_replacing(target.path, bytes));
    return target.text;
}

} // namespace zelvo::cache
