/*
 * Serves an updater feed with deterministic package bodies and minisign signatures, in a
 * selectable mode. configure and set_linux_package change the mode, the offered version or the
 * Linux package, then rebuild the platform-to-file map and the signed packages under the mutex.
 * document, package and signature_file read those maps under the same mutex. The modes vary what
 * the client meets: signatures over altered bytes, legacy signatures, a flat feed, a feed listing
 * only an unexpected platform, or no feed.
 */
#include "update_feed.h"

#include "random.h"

#include <charconv>

namespace zelvo::catalog_server {

namespace {

// Every generated package body is exactly 1 MiB (1,048,576 bytes).
constexpr std::size_t package_size = 1 << 20;
constexpr char const* publication_date = "2026-12-01T12:00:00Z";
constexpr char const* publication_timestamp = "1796126400"; // the same instant, seconds since 1970

// The text header comes first, followed by bytes from an Rng seeded with the file name's hash. The
// same name therefore always gives the same tail, and the version changes only the header.
std::vector<std::uint8_t> package_bytes(std::string const& file_name, std::string const& version)
{
    std::string header = "ZELVO DEMO UPDATE PACKAGE\nversion: " + version + "\nfile: " + file_name
        + "\nThis is placeholder content served by the catalogue stand-in for updater tests.\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    Rng rng(hash_text(file_name));
    while (bytes.size() < package_size) {
        auto word = rng.next();
        // Each 64-bit draw yields up to 8 bytes, least significant first, and the inner size check
        // stops exactly at package_size.
        for (int i = 0; i < 8 && bytes.size() < package_size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(word >> (i * 8)));
    }
    return bytes;
}

}

std::optional<FeedMode> feed_mode_from_name(std::string_view name)
{
    if (name == "newer")
        return FeedMode::Newer;
    if (name == "legacy")
        return FeedMode::Legacy;
    if (name == "current")
        return FeedMode::Current;
    if (name == "bad-signature")
        return FeedMode::BadSignature;
    if (name == "flat")
        return FeedMode::Flat;
    if (name == "no-platform")
        return FeedMode::NoPlatform;
    if (name == "missing")
        return FeedMode::Missing;
    return std::nullopt;
}

// A value outside the listed cases falls through to "newer".
std::string_view feed_mode_name(FeedMode mode)
{
    switch (mode) {
    case FeedMode::Newer: return "newer";
    case FeedMode::Legacy: return "legacy";
    case FeedMode::Current: return "current";
    case FeedMode::BadSignature: return "bad-signature";
    case FeedMode::Flat: return "flat";
    case FeedMode::NoPlatform: return "no-platform";
    case FeedMode::Missing: return "missing";
    }
    return "newer";
}

// Increments the part after the last dot, so "1.4.9" gives "1.4.10" and "7" gives "8". When that
// part is not all digits, ".1" is appended instead, so "1.4.0-rc1" gives "1.4.0-rc1.1".
std::string next_patch_version(std::string const& version)
{
    auto dot = version.rfind('.');
    auto last = version.substr(dot == std::string::npos ? 0 : dot + 1);
    int value = 0;
    auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), value);
    if (error != std::errc() || end != last.data() + last.size())
        return version + ".1";
    return version.substr(0, dot == std::string::npos ? 0 : dot + 1) + std::to_string(value + 1);
}

UpdateFeed::UpdateFeed(MinisignSigner signer, std::string running_version)
    : m_signer(std::move(signer))
    , m_running_version(std::move(running_version))
{
    // The lock is taken because rebuild_locked expects the mutex to be held.
    std::lock_guard lock(m_mutex);
    rebuild_locked();
}

void UpdateFeed::configure(FeedMode mode, std::optional<std::string> version)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    // An absent version is stored as empty, which tells rebuild_locked to pick the default.
    m_version = version.value_or("");
    rebuild_locked();
}

void UpdateFeed::set_linux_package(std::string file_name, std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    m_linux_package.emplace(std::move(file_name), std::move(bytes));
    rebuild_locked();
}

FeedMode UpdateFeed::mode() const
{
    std::lock_guard lock(m_mutex);
    return m_mode;
}

std::string UpdateFeed::offered_version() const
{
    std::lock_guard lock(m_mutex);
    return m_version;
}

void UpdateFeed::rebuild_locked()
{
    // An empty version becomes the running version in Current mode and the next patch otherwise.
    // Once filled, it survives later rebuilds, such as from set_linux_package, until configure
    // replaces it.
    if (m_version.empty())
        m_version = m_mode == FeedMode::Current ? m_running_version : next_patch_version(m_running_version);
    // A supplied Linux package replaces the generated .run name and is also listed as
    // "linux-x86_64-deb", so two platforms can name one file.
    m_platform_files = {
        { "windows-x86_64", "zelvo-desktop-" + m_version + "-windows-x86_64-setup.exe" },
        { "linux-x86_64", m_linux_package ? m_linux_package->first : "zelvo-desktop-" + m_version + "-linux-x86_64.run" },
    };
    if (m_linux_package)
        m_platform_files["linux-x86_64-deb"] = m_linux_package->first;
    m_packages.clear();
    for (auto const& [platform, file] : m_platform_files) {
        // Files shared by several platforms are built and signed only once.
        if (m_packages.count(file))
            continue;
        UpdatePackage package;
        bool real = m_linux_package && file == m_linux_package->first;
        package.bytes = real ? m_linux_package->second : package_bytes(file, m_version);
        std::string trusted = std::string("timestamp:") + publication_timestamp + "\tfile:" + file + "\thashed";
        if (m_mode == FeedMode::BadSignature) {
            auto other = package.bytes;
            // Flipping the low bit of the copy's last byte yields a well-formed signature that
            // does not match the served bytes.
            other.back() ^= 0x01;
            package.signature_file = m_signer.sign(other, trusted);
        } else if (m_mode == FeedMode::Legacy) {
            // The legacy trusted comment drops the "\thashed" marker, and the signature is made
            // over the raw bytes.
            auto legacy = std::string("timestamp:") + publication_timestamp + "\tfile:" + file;
            package.signature_file = m_signer.sign(package.bytes, legacy, SignatureAlgorithm::Legacy);
        } else {
            package.signature_file = m_signer.sign(package.bytes, trusted);
        }
        m_packages.emplace(file, std::move(package));
    }
}

std::optional<nlohmann::ordered_json> UpdateFeed::document(std::string const& package_base) const
{
    std::lock_guard lock(m_mutex);
    if (m_mode == FeedMode::Missing)
        return std::nullopt;
    // at cannot miss here, because rebuild_locked builds a package for every file in
    // m_platform_files.
    auto entry = [&](std::string const& file) {
        auto const& package = m_packages.at(file);
        auto const* text = reinterpret_cast<std::uint8_t const*>(package.signature_file.data());
        // Like the public key setting, the signature travels as base64 of the whole file.
        return nlohmann::ordered_json { { "signature", base64_encode({ text, package.signature_file.size() }) },
            { "url", package_base + "/" + file } };
    };
    nlohmann::ordered_json feed;
    feed["version"] = m_version;
    feed["notes"] = "Novidades da versão " + m_version + ":\n- Busca mais rápida por código\n- Correções na exportação em PDF";
    feed["pub_date"] = publication_date;
    if (m_mode == FeedMode::Flat) {
        // Flat mode puts only the Windows url and signature at the top level, with no platforms
        // object.
        auto flat = entry(m_platform_files.at("windows-x86_64"));
        feed["url"] = flat["url"];
        feed["signature"] = flat["signature"];
        return feed;
    }
    auto platforms = nlohmann::ordered_json::object();
    if (m_mode == FeedMode::NoPlatform) {
        // Only the Linux file is offered, listed under "darwin-aarch64", so neither a Windows nor
        // a Linux key appears.
        platforms["darwin-aarch64"] = entry(m_platform_files.at("linux-x86_64"));
    } else {
        for (auto const& [platform, file] : m_platform_files)
            platforms[platform] = entry(file);
        // The Windows file is listed a second time under "windows-x86_64-nsis".
        platforms["windows-x86_64-nsis"] = entry(m_platform_files.at("windows-x86_64"));
    }
    feed["platforms"] = std::move(platforms);
    return feed;
}

std::optional<UpdatePackage> UpdateFeed::package(std::string const& file_name) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_packages.find(file_name);
    if (it == m_packages.end())
        return std::nullopt;
    // The package, bytes included, is returned as a copy, so the caller keeps it after the lock is
    // released and across later rebuilds.
    return it->second;
}

std::optional<std::string> UpdateFeed::signature_file(std::string const& file_name) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_packages.find(file_name);
    if (it == m_packages.end())
        return std::nullopt;
    return it->second.signature_file;
}

}
