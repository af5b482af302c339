#pragma once

// The self-updater's work that needs no OS: read the feed, decide whether its release is newer,
// download the package and verify its signature. Nothing reaches the disk before the package
// verifies, and then only a file in a fresh folder of its own (never the installation folder);
// installing it is the platform's part.

#include "common/result.h"
#include "update/feed.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace zelvo::update {

struct UpdaterSettings {
    std::string feed_url;
    std::string public_key;      // base64 of the minisign key file
    std::string running_version;
    std::string target { "linux-x86_64" };
    std::string installer_type { "deb" };
    std::optional<std::filesystem::path> ca_file; // a test's own authority; none: the system's
    std::chrono::milliseconds feed_time_limit { std::chrono::seconds(30) };
    std::chrono::milliseconds package_time_limit { std::chrono::minutes(30) };
};

struct ProgressEvent {
    enum class Kind {
        Started,
        Progress,
        Finished,
    };
    Kind kind;
    std::optional<std::uint64_t> content_length; // Started: the announced size, if any
    std::uint64_t chunk_length { 0 };            // Progress: bytes since the previous event
};

using ProgressSink = std::function<void(ProgressEvent const&)>;

// The release the feed offers when it is newer than the running version, else nothing.
Result<std::optional<FeedRelease>> check_for_update(UpdaterSettings const& settings, std::stop_token stop = {});

// Downloads the release's package (Started, Progress…, Finished), verifies it against the
// configured key and writes it into a new folder below `scratch_dir`. Returns the file's path.
// A release not newer than the running version is refused even when its signature is good.
Result<std::filesystem::path> download_verified_package(UpdaterSettings const& settings, FeedRelease const& release,
    std::filesystem::path const& scratch_dir, ProgressSink const& progress, std::stop_token stop = {});

} // namespace zelvo::update
