#include "store/compression.h"

#include "common/utf8.h"

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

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

namespace {

// Bytes at the end of `text` that begin a UTF-8 sequence the text does not finish (0 to 3).
std::size_t unfinished_sequence(std::string_view text)
{
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

constexpr std::size_t kCheckWindow = 256 * 1024;

} // namespace

struct GzipTextCheck::State {
    z_stream stream {};
    bool ready = false;
    bool ended = false;
    std::optional<std::string> failure;
    // The window the text is inflated into; an unfinished UTF-8 sequence at its end is moved
    // to its start and looked at with the next bytes.
    std::array<char, kCheckWindow> window {};
    std::size_t carried = 0;
    std::size_t text_size = 0;

    ~State()
    {
        if (ready)
            inflateEnd(&stream);
    }

    Error fail(std::string text)
    {
        failure = std::move(text);
        return make_error(*failure);
    }
};

GzipTextCheck::GzipTextCheck()
    : m_state(std::make_unique<State>())
{
    // 16 + 15: a gzip wrapper (header, CRC-32 and length checked by zlib) around a 32 KiB window.
    if (inflateInit2(&m_state->stream, 16 + MAX_WBITS) == Z_OK)
        m_state->ready = true;
    else
        m_state->failure = "zlib: decompressor unavailable";
}

GzipTextCheck::~GzipTextCheck() = default;
GzipTextCheck::GzipTextCheck(GzipTextCheck&&) noexcept = default;
GzipTextCheck& GzipTextCheck::operator=(GzipTextCheck&&) noexcept = default;

Result<void> GzipTextCheck::feed(std::string_view gzip)
{
    auto& s = *m_state;
    if (s.failure)
        return make_error(*s.failure);
    if (gzip.empty())
        return {};
    // Bytes after the member are not part of one whole member.
    if (s.ended)
        return s.fail(kBadGzipMessage);
    s.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    s.stream.avail_in = static_cast<uInt>(gzip.size());
    // Inflate until the part is used up and the window was not filled (no output left waiting).
    for (;;) {
        s.stream.next_out = reinterpret_cast<Bytef*>(s.window.data() + s.carried);
        s.stream.avail_out = static_cast<uInt>(s.window.size() - s.carried);
        int status = inflate(&s.stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return s.fail(kBadGzipMessage);
        std::size_t filled = s.window.size() - s.stream.avail_out;
        std::string_view text(s.window.data(), filled);
        std::size_t unfinished = unfinished_sequence(text);
        std::string_view whole = text.substr(0, filled - unfinished);
        if (auto offset = find_invalid_utf8(whole))
            return s.fail(utf8_error_at(s.text_size + *offset));
        s.text_size += whole.size();
        std::memmove(s.window.data(), s.window.data() + whole.size(), unfinished);
        bool progressed = filled > s.carried || status == Z_STREAM_END;
        s.carried = unfinished;
        if (status == Z_STREAM_END) {
            s.ended = true;
            break;
        }
        if (s.stream.avail_in == 0 && (s.stream.avail_out > 0 || status == Z_BUF_ERROR))
            break;
        if (!progressed && status == Z_BUF_ERROR)
            return s.fail(kBadGzipMessage);
    }
    if (s.ended && s.stream.avail_in > 0)
        return s.fail(kBadGzipMessage);
    return {};
}

Result<std::size_t> GzipTextCheck::finish()
{
    auto& s = *m_state;
    if (s.failure)
        return make_error(*s.failure);
    if (!s.ended)
        return s.fail(kBadGzipMessage);
    if (s.carried > 0)
        return s.fail(utf8_error_at(s.text_size));
    return s.text_size;
}

} // namespace zelvo::store
