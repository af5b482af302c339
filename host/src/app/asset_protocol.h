#pragma once

// The asset protocol: the page may load a local file by its absolute path only when the
// file's canonical path lies below one of the configured folders.

#include "platform/desktop_shell.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace zelvo::app {

class AssetScopes {
public:
    explicit AssetScopes(std::vector<std::filesystem::path> roots);

    // The four folders of this program: cache, roaming data, local data (of the identifier)
    // and the executable's folder.
    static AssetScopes for_this_program();

    // The canonical path when `requested` is an absolute path of an existing regular file
    // below a scope after resolving symlinks and "..", otherwise nothing.
    std::optional<std::filesystem::path> allow(std::filesystem::path const& requested) const;

    std::vector<std::filesystem::path> const& roots() const { return m_roots; }

private:
    std::vector<std::filesystem::path> m_roots;
};

// Answers one `asset://localhost/<encoded path>` request.
platform::SchemeResponse serve_asset(AssetScopes const& scopes, std::string const& decoded_path);

std::string mime_type_for(std::filesystem::path const& path);

} // namespace zelvo::app
