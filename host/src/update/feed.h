#pragma once

// The update feed: one JSON object with "version", optional "notes" and "pub_date", and either
// "platforms" (entries keyed "<os>-<arch>" or "<os>-<arch>-<installer>", each with "url" and
// "signature") or one top-level "url" and "signature" for every platform.

#include "common/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::update {

struct FeedRelease {
    std::string version;
    std::string notes;
    std::optional<std::string> pub_date;
    std::string package_url;
    std::string signature; // base64 of the whole .minisig file
};

// "https://" followed by a host; nothing else is fetched by the updater.
bool is_https_address(std::string_view url);

// The entry for `target` ("linux-x86_64"): "<target>-<installer_type>" when present, else
// "<target>", else the flat pair. The package address must be https as well.
Result<FeedRelease> parse_feed(std::string_view text, std::string_view target, std::string_view installer_type);

} // namespace zelvo::update
