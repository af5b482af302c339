/*
 * Turns the update feed's JSON text into a FeedRelease for one target. parse_feed parses without
 * throwing and requires a non-empty string "version". It then takes the package entry from
 * "platforms", or uses the whole document when "platforms" is absent. That entry's url must pass
 * is_https_address, and its signature must be a non-empty string. text_member treats a missing
 * member and a non-string member alike, as absent.
 */
#include "update/feed.h"

#include "common/json.h"

namespace zelvo::update {

namespace {

std::optional<std::string> text_member(Json const& object, char const* name)
{
    auto it = object.find(name);
    // A member holding a number or null counts as missing, so a numeric "version" fails the check
    // below the same way an absent one does.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

bool is_https_address(std::string_view url)
{
    constexpr std::string_view prefix = "https://";
    if (url.size() <= prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    char first = url[prefix.size()];
    return first != '/' && first != '?' && first != '#';
}

Result<FeedRelease> parse_feed(std::string_view text, std::string_view target, std::string_view installer_type)
{
    auto document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return make_error("feed de atualização inválido: não é um objeto JSON");
    FeedRelease release;
    auto version = text_member(document, "version");
    if (!version || version->empty())
        return make_error("feed de atualização inválido: sem \"version\"");
    release.version = *version;
    release.notes = text_member(document, "notes").value_or("");
    release.pub_date = text_member(document, "pub_date");

    Json const* entry = nullptr;
    if (auto platforms = document.find("platforms"); platforms != document.end()) {
        if (!platforms->is_object())
            return make_error("feed de atualização inválido: \"platforms\" não é um objeto");
        auto with_installer = std::string(target) + "-" + std::string(installer_type);
        // For target "linux-x86_64" and type "deb", "linux-x86_64-deb" is tried before
        // "linux-x86_64". A key whose value is not an object is passed over.
        for (auto const& key : { with_installer, std::string(target) }) {
            if (auto it = platforms->find(key); it != platforms->end() && it->is_object()) {
                entry = &*it;
                break;
            }
        }
        if (!entry)
            return make_error("o feed de atualização não oferece pacote para " + std::string(target));
    } else {
        entry = &document;
    }
    auto url = text_member(*entry, "url");
    auto signature = text_member(*entry, "signature");
    if (!url || !signature || signature->empty())
        return make_error("feed de atualização inválido: pacote sem \"url\" ou \"signature\"");
    if (!is_https_address(*url))
        return make_error("endereço do pacote de atualização recusado: só https é aceito");
    release.package_url = *url;
    release.signature = *signature;
    return release;
}

} // namespace zelvo::update
