/*
 * Runs the update check and the package download on top of the feed, version and minisign code.
 * check_for_update fetches the feed, parses it for the configured target and installer, and
 * returns the release only when is_newer_version says it beats the running version.
 * download_verified_package checks the version again and parses key and signature first. It then
 * downloads the package into memory while forwarding progress, verifies it, and only then writes
 * it into a newly created, randomly named folder under the scratch directory. fetch is the one
 * network path for both and refuses non-https addresses before any request is made.
 */
#include "update/updater.h"

#include "common/file_io.h"
#include "net/download.h"
#include "net/http_client.h"
#include "update/minisign.h"
#include "update/version.h"

#include <sodium.h>

#include <array>
#include <span>
#include <system_error>

namespace zelvo::update {

namespace fs = std::filesystem;

namespace {

constexpr char const* kNotNewerMessage = "a versão oferecida não é mais nova que a instalada";

Result<std::string> fetch(UpdaterSettings const& settings, std::string const& url, std::chrono::milliseconds limit,
    net::BodyProgress progress, std::stop_token stop)
{
    if (!is_https_address(url))
        return make_error("endereço de atualização recusado: só https é aceito (" + url + ")");
    net::HttpRequest request;
    request.url = url;
    request.time_limit = limit;
    request.stop = stop;
    // The address is checked above, and the request is also limited to https through its scheme
    // setting.
    request.schemes = net::AllowedSchemes::HttpsOnly;
    request.ca_file = settings.ca_file;
    request.on_body_progress = std::move(progress);
    auto response = TRY(net::perform(request));
    if (response.status < 200 || response.status > 299)
        return make_error(net::download_status_message(response.status));
    return std::move(response.body);
}

// The package's own name from its address, reduced to safe characters.
std::string package_file_name(std::string const& url, std::string const& installer_type)
{
    auto path = url.substr(0, url.find_first_of("?#"));
    auto name = path.substr(path.rfind('/') + 1);
    std::string safe;
    for (char c : name) {
        // Letters, digits and ".-_+" are kept, and every other character, including each byte of a
        // multibyte one, becomes "_".
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == '+';
        safe.push_back(ok ? c : '_');
    }
    // An empty name or one starting with "." gets "update" in front: an address ending in "/" ends
    // up as "update.deb" for type "deb", and so does ".deb".
    if (safe.empty() || safe.front() == '.')
        safe = "update" + safe;
    auto suffix = "." + installer_type;
    // The installer type is appended unless the name already ends with it: "pkg" becomes
    // "pkg.deb", and "pkg.deb" stays as it is.
    if (safe.size() < suffix.size() || safe.compare(safe.size() - suffix.size(), suffix.size(), suffix) != 0)
        safe += suffix;
    return safe;
}

// A folder nobody else made: a random name, created only when it does not exist yet.
Result<fs::path> new_private_folder(fs::path const& parent)
{
    if (sodium_init() < 0)
        return make_error("libsodium não pôde ser iniciada");
    TRY_VOID(create_folders(parent));
    // With an existing name, create_directory returns false without setting the error, so another
    // random name is tried, up to 16 times. Any other error ends the loop at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::array<std::uint8_t, 8> random {};
        randombytes_buf(random.data(), random.size());
        std::string name = "zelvo-update-";
        for (auto byte : random) {
            constexpr char digits[] = "0123456789abcdef";
            name += digits[byte >> 4];
            name += digits[byte & 15];
        }
        std::error_code error;
        auto folder = parent / name;
        if (fs::create_directory(folder, error)) {
            // The mode is replaced by owner read, write and execute only.
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
            return folder;
        }
        if (error)
            return make_error(error.message());
    }
    return make_error("não foi possível criar a pasta temporária da atualização");
}

} // namespace

Result<std::optional<FeedRelease>> check_for_update(UpdaterSettings const& settings, std::stop_token stop)
{
    auto text = TRY(fetch(settings, settings.feed_url, settings.feed_time_limit, {}, stop));
    auto release = TRY(parse_feed(text, settings.target, settings.installer_type));
    if (!is_newer_version(release.version, settings.running_version))
        return std::optional<FeedRelease>();
    return std::optional<FeedRelease>(std::move(release));
}

Result<fs::path> download_verified_package(UpdaterSettings const& settings, FeedRelease const& release,
    fs::path const& scratch_dir, ProgressSink const& progress, std::stop_token stop)
{
    // The same check as in check_for_update, so a correctly signed release that is not newer is
    // still refused here.
    if (!is_newer_version(release.version, settings.running_version))
        return make_error(kNotNewerMessage);
    // Key and signature are read before a byte is fetched: a broken one fails at once.
    auto key = TRY(parse_public_key_base64(settings.public_key));
    auto signature = TRY(parse_signature_base64(release.signature));

    bool started = false;
    // Started is sent once, on the first chunk, with the announced length. Each chunk then sends a
    // Progress event with its own size.
    auto on_piece = [&](std::size_t bytes, std::optional<std::uint64_t> length) {
        if (!progress)
            return;
        if (!started) {
            started = true;
            progress({ ProgressEvent::Kind::Started, length, 0 });
        }
        progress({ ProgressEvent::Kind::Progress, std::nullopt, bytes });
    };
    auto bytes = TRY(fetch(settings, release.package_url, settings.package_time_limit, on_piece, stop));
    // An empty body calls on_piece for no chunk, so Started is sent here without a length, and the
    // sink still sees Started before Finished.
    if (progress && !started)
        progress({ ProgressEvent::Kind::Started, std::nullopt, 0 });

    auto const* data = reinterpret_cast<std::uint8_t const*>(bytes.data());
    TRY_VOID(verify(key, signature, std::span<std::uint8_t const>(data, bytes.size())));

    // The folder is created only after verify succeeds, so a package that fails verification
    // leaves nothing on disk.
    auto folder = TRY(new_private_folder(scratch_dir));
    auto file = folder / package_file_name(release.package_url, settings.installer_type);
    TRY_VOID(write_whole_file(file, bytes));
    if (progress)
        progress({ ProgressEvent::Kind::Finished, std::nullopt, 0 });
    return file;
}

} // namespace zelvo::update
