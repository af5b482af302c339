#pragma once

// Gzip of stored values (libdeflate, whole buffers). A large value is kept compressed so that
// fewer bytes go to disk and to the page, which inflates them natively.

#include "common/result.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zelvo::store {

inline constexpr char const* kBadGzipMessage = "Dados comprimidos inválidos.";

// One gzip member of `text`. Level 1 is about as small as the page needs at a fraction of
// the time of the higher levels (see bench_store).
Result<std::string> gzip_compress(std::string_view text, int level = 1);

// The bytes of one gzip member; the length its trailer announces is checked, and anything
// that is not a whole, valid member fails with kBadGzipMessage.
Result<std::string> gzip_decompress(std::string_view gzip);

// Checks, as its bytes arrive in parts, that a gzip text is one whole member of UTF-8 text,
// without keeping the text: each part is inflated into a small window and looked at there.
// After the first failure every call answers that failure.
class GzipTextCheck {
public:
    GzipTextCheck();
    ~GzipTextCheck();
    GzipTextCheck(GzipTextCheck&&) noexcept;
    GzipTextCheck& operator=(GzipTextCheck&&) noexcept;

    Result<void> feed(std::string_view gzip);
    // The text's length once the member ended exactly with the bytes fed.
    Result<std::size_t> finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace zelvo::store
