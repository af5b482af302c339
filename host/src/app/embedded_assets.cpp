/*
 * Serves the page's files from a compressed blob. It finds a table entry by exact path and
 * Brotli-decompresses that entry's slice into a buffer of its recorded raw size. Paths whose last
 * segment has no dot fall back to index.html.
 */
#include "app/embedded_assets.h"

#include <brotli/decode.h>

namespace zelvo::app {

namespace {

EmbeddedAsset const* find(std::span<EmbeddedAsset const> table, std::string_view path)
{
    for (auto const& entry : table)
        if (path == entry.path)
            return &entry;
    return nullptr;
}

bool looks_like_file(std::string_view path)
{
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last segment counts: "/v1.2/route" has no dot after its last slash, so it is
    // treated as a route and gets index.html.
    return name.find('.') != std::string_view::npos;
}

std::optional<ServedAsset> decode(EmbeddedAsset const& entry, unsigned char const* blob)
{
    std::string body(entry.raw_size, '\0');
    std::size_t decoded = entry.raw_size;
    auto status = BrotliDecoderDecompress(entry.size, blob + entry.offset, &decoded,
        reinterpret_cast<uint8_t*>(body.data()));
    // A failed decode, or one that yields fewer or more bytes than recorded, returns nothing
    // rather than a truncated body.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.raw_size)
        return std::nullopt;
    return ServedAsset { entry.mime, std::move(body) };
}

} // namespace

std::optional<ServedAsset> serve_embedded(std::span<EmbeddedAsset const> table, unsigned char const* blob,
    std::string_view path)
{
    if (path.empty() || path == "/")
        path = "/index.html";
    if (auto const* entry = find(table, path))
        return decode(*entry, blob);
    // History routes ("/produto/42") reload into the page; missing files stay missing.
    if (!looks_like_file(path)) {
        if (auto const* index = find(table, "/index.html"))
            return decode(*index, blob);
    }
    return std::nullopt;
}

} // namespace zelvo::app
