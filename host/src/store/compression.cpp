#include "store/compression.h"

#include <libdeflate.h>

#include <cstdint>
#include <memory>

namespace zelvo::store {

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

constexpr std::size_t kGzipHeaderAndTrailer = 18;
// Deflate never expands more than this, so a larger announced length is not a real member
// (and must not cost an allocation of gigabytes).
constexpr std::size_t kLargestDeflateRatio = 1032;

} // namespace

Result<std::string> gzip_compress(std::string_view text, int level)
{
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(level));
    if (!compressor)
        return make_error("libdeflate: compressor unavailable");
    std::string out;
    // Only the pages actually written are touched, so the generous bound costs little.
    out.resize(libdeflate_gzip_compress_bound(compressor.get(), text.size()));
    std::size_t size = libdeflate_gzip_compress(compressor.get(), text.data(), text.size(), out.data(), out.size());
    if (size == 0)
        return make_error("libdeflate: compression failed");
    out.resize(size);
    out.shrink_to_fit();
    return out;
}

Result<std::string> gzip_decompress(std::string_view gzip)
{
    if (gzip.size() < kGzipHeaderAndTrailer)
        return make_error(kBadGzipMessage);
    // The trailer holds the length modulo 2^32; values this store compresses are smaller.
    auto const* tail = reinterpret_cast<std::uint8_t const*>(gzip.data() + gzip.size() - 4);
    std::size_t announced = std::size_t(tail[0]) | std::size_t(tail[1]) << 8 | std::size_t(tail[2]) << 16 | std::size_t(tail[3]) << 24;

    if (announced > gzip.size() * kLargestDeflateRatio)
        return make_error(kBadGzipMessage);

    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        return make_error("libdeflate: decompressor unavailable");
    std::string out;
    out.resize(announced);
    std::size_t used_in = 0;
    std::size_t written = 0;
    auto result = libdeflate_gzip_decompress_ex(decompressor.get(), gzip.data(), gzip.size(), out.data(), out.size(), &used_in, &written);
    if (result != LIBDEFLATE_SUCCESS || used_in != gzip.size() || written != announced)
        return make_error(kBadGzipMessage);
    return out;
}

} // namespace zelvo::store
