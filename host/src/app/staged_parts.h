#pragma once

// A long argument sent ahead of its command in parts (each its own request on the app's
// scheme), so that no single request makes the page copy tens of megabytes in one go. Parts
// are kept per command and page-chosen id until the command's call takes them. Used on the
// main thread only.

#include "common/result.h"
#include "store/compression.h"

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::app {

// "<id>;<n>[;gzip]" on a part, n counting the upload's parts from 0: part 0 opens the upload
// (again), every other must be the next. With "gzip" the bytes are one gzip member of UTF-8
// text, checked as they arrive.
inline constexpr char const* kPartHeader = "X-Zelvo-Part";
// "<id>" on the command's call: its text member is the parts so far followed by the call's own.
inline constexpr char const* kStagedHeader = "X-Zelvo-Staged";

inline constexpr std::size_t kMaxStagedUploads = 4;
inline constexpr std::size_t kMaxStagedBytes = std::size_t(1) << 30;

struct StagedUpload {
    std::string command;
    std::string id;
    std::string bytes;
    std::size_t parts = 0;
    std::optional<store::GzipTextCheck> gzip; // set for a gzip upload
};

class StagedParts {
public:
    // Adds one part. A refused part drops its upload, so its call fails as well.
    Result<void> add(std::string const& command, std::string_view spec, std::string part);
    // Takes the upload `id` of `command` out, or an error when there is none.
    Result<StagedUpload> take(std::string const& command, std::string_view id);

    std::size_t bytes_held() const;

private:
    std::list<StagedUpload> m_uploads; // oldest first
};

} // namespace zelvo::app
