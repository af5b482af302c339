#pragma once

// Gzip of stored values (libdeflate, whole buffers). A large value is kept compressed so that
// fewer bytes go to disk and to the page, which inflates them natively.

#include "common/result.h"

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

} // namespace zelvo::store
