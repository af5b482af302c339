/*
 * Decides which local files the page may load and serves them. AssetScopes normalises its roots
 * once, but allow resolves both the requested path and each root again with fs::canonical, so a
 * root created later, or a symlink below it, is judged by where it really points. serve_asset
 * strips the extra URL slash, asks allow for the canonical path and reads the whole file into the
 * response, typed by its extension.
 */
#include "app/asset_protocol.h"

#include "common/identity.h"
#include "common/path_containment.h"
#include "platform/known_folders.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zelvo::app {

namespace fs = std::filesystem;

AssetScopes::AssetScopes(std::vector<fs::path> roots)
{
    // weakly_canonical resolves the existing leading part of each root; on error the root is kept
    // only lexically normalised.
    for (auto& root : roots) {
        std::error_code ec;
        // Scopes that do not exist yet are kept lexically; they can only match once created.
        auto canonical = fs::weakly_canonical(root, ec);
        m_roots.push_back(ec ? root.lexically_normal() : canonical);
    }
}

AssetScopes AssetScopes::for_this_program()
{
    std::vector<fs::path> roots;
    // Each folder is added only when the platform reports it, so a missing one just narrows the
    // scopes.
    if (auto cache = platform::cache_dir())
        roots.push_back(*cache / kAppIdentifier);
    if (auto roaming = platform::roaming_data_dir())
        roots.push_back(*roaming / kAppIdentifier);
    if (auto local = platform::local_data_dir())
        roots.push_back(*local / kAppIdentifier);
    if (auto exe = platform::executable_dir())
        roots.push_back(*exe);
    return AssetScopes(std::move(roots));
}

std::optional<fs::path> AssetScopes::allow(fs::path const& requested) const
{
    // Relative paths are refused outright rather than resolved against the current directory.
    if (!requested.is_absolute())
        return std::nullopt;
    std::error_code ec;
    auto canonical = fs::canonical(requested, ec);
    // canonical fails for a missing file; directories and other non-regular files are refused as
    // well.
    if (ec || !fs::is_regular_file(canonical, ec))
        return std::nullopt;
    for (auto const& root : m_roots) {
        std::error_code root_ec;
        auto canonical_root = fs::canonical(root, root_ec);
        // A root that cannot be canonicalised now, such as one not yet created, is skipped;
        // containment is tested on resolved paths, so ".." or symlinks cannot lead outside a root.
        if (!root_ec && lies_within(canonical_root, canonical))
            return canonical;
    }
    return std::nullopt;
}

std::string mime_type_for(fs::path const& path)
{
    auto ext = path.extension().string();
    // Lower-cased first, so "PHOTO.PNG" maps to image/png; unlisted extensions fall back to
    // application/octet-stream.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".webp") return "image/webp";
    if (ext == ".gif") return "image/gif";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".bmp") return "image/bmp";
    if (ext == ".pdf") return "application/pdf";
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

platform::SchemeResponse serve_asset(AssetScopes const& scopes, std::string const& decoded_path)
{
    // "asset://localhost/%2Fhome%2F..." decodes to "//home/..."; take the absolute path after
    // the one leading slash the URL itself adds.
    std::string text = decoded_path;
    // Example: "//home/u/a.png" becomes "/home/u/a.png"; a path with only one leading slash is
    // left unchanged.
    if (text.size() > 1 && text[0] == '/' && text[1] == '/')
        text.erase(0, 1);
    auto allowed = scopes.allow(fs::path(text));
    if (!allowed)
        return { 403, "text/plain; charset=utf-8", "asset path is not allowed", {} };
    std::ifstream in(*allowed, std::ios::binary);
    if (!in)
        return { 404, "text/plain; charset=utf-8", "not found", {} };
    // The whole file is read into memory before the answer is built.
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return { 200, mime_type_for(*allowed), std::move(body),
        { { "Access-Control-Allow-Origin", "app://localhost" }, { "Cache-Control", "no-cache" } } };
}

} // namespace zelvo::app
