#pragma once

// The update feed and its signed packages. The packages are placeholder bytes (a text header
// and deterministic filler), large enough for download progress to show; what matters to the
// program under test is the feed's shape and that the signatures are real.

#include "minisign_signer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::catalog_server {

enum class FeedMode {
    Newer,        // a release newer than the running version, per platform
    Legacy,       // as Newer, signed in minisign's legacy form ("Ed", not prehashed)
    Current,      // the running version itself: nothing to install
    BadSignature, // well-formed signatures that do not match the packages
    Flat,         // one "url" and "signature" for every platform instead of "platforms"
    NoPlatform,   // "platforms" without an entry for this machine
    Missing,      // no feed at all (404)
};

std::optional<FeedMode> feed_mode_from_name(std::string_view name);
std::string_view feed_mode_name(FeedMode mode);

// "0.3.13" → "0.3.14": the last numeric part plus one.
std::string next_patch_version(std::string const& version);

struct UpdatePackage {
    std::vector<std::uint8_t> bytes;
    std::string signature_file; // minisign's .minisig text
};

class UpdateFeed {
public:
    UpdateFeed(MinisignSigner signer, std::string running_version);

    void configure(FeedMode mode, std::optional<std::string> version);
    // A real package for "linux-x86_64" (and "linux-x86_64-deb"), signed like the others.
    void set_linux_package(std::string file_name, std::vector<std::uint8_t> bytes);
    FeedMode mode() const;
    std::string offered_version() const;

    // The feed document with package addresses below `package_base` (no trailing slash);
    // none in the mode Missing.
    std::optional<nlohmann::ordered_json> document(std::string const& package_base) const;
    std::optional<UpdatePackage> package(std::string const& file_name) const;
    // Signature file text for "<package>.sig".
    std::optional<std::string> signature_file(std::string const& file_name) const;

private:
    void rebuild_locked();

    MinisignSigner m_signer;
    std::string m_running_version;
    mutable std::mutex m_mutex;
    FeedMode m_mode = FeedMode::Newer;
    std::string m_version;
    std::map<std::string, std::string> m_platform_files; // platform key → file name
    std::map<std::string, UpdatePackage> m_packages;    // file name → package
    std::optional<std::pair<std::string, std::vector<std::uint8_t>>> m_linux_package;
};

}
