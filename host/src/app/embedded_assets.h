#pragma once

// The page's files, Brotli-compressed inside the executable (see host/tools/embed_assets.cpp).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelvo::app {

struct EmbeddedAsset {
    char const* path; // "/index.html", "/assets/index-1234.js", ...
    char const* mime;
    std::size_t offset;
    std::size_t size;
    std::size_t raw_size;
};

// Defined in the generated source linked into the program (and into tests that need it).
std::span<EmbeddedAsset const> embedded_asset_table();
unsigned char const* embedded_asset_blob();

struct ServedAsset {
    std::string mime;
    std::string body;
};

// Looks up `path` (already percent-decoded, query stripped). A path that names no file and
// has no extension is a history route of the page and gets index.html.
std::optional<ServedAsset> serve_embedded(std::span<EmbeddedAsset const> table, unsigned char const* blob,
    std::string_view path);

} // namespace zelvo::app
