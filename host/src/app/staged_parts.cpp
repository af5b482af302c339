/*
 * Collects the parts of staged uploads, keyed by command and id, and hands the joined bytes to the
 * command's call. add parses the part header and opens or reopens an upload on index 0, evicting
 * the oldest while the limit is reached. It then checks encoding, order and the byte cap before
 * appending, and any refusal erases the upload. take moves the upload out and removes it, so an
 * upload can be taken only once.
 */
#include "app/staged_parts.h"

#include <algorithm>
#include <charconv>

namespace zelvo::app {

namespace {

bool valid_id(std::string_view id)
{
    // Ids are 1 to 64 characters, each an ASCII letter, digit, '-' or '_'.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

struct PartSpec {
    std::string_view id;
    std::size_t index = 0;
    bool gzip = false;
};

std::optional<PartSpec> parse_spec(std::string_view spec)
{
    PartSpec parsed;
    auto first = spec.find(';');
    if (first == std::string_view::npos)
        return std::nullopt;
    parsed.id = spec.substr(0, first);
    auto rest = spec.substr(first + 1);
    if (auto second = rest.find(';'); second != std::string_view::npos) {
        if (rest.substr(second + 1) != "gzip")
            return std::nullopt;
        parsed.gzip = true;
        rest = rest.substr(0, second);
    }
    // For "abc;3;gzip": id "abc", gzip set, rest "3" parsed as index 3. A third field other than
    // "gzip", an empty or partly numeric index, or a bad id is rejected.
    auto [end, failure] = std::from_chars(rest.data(), rest.data() + rest.size(), parsed.index);
    if (!valid_id(parsed.id) || rest.empty() || failure != std::errc {} || end != rest.data() + rest.size())
        return std::nullopt;
    return parsed;
}

} // namespace

Result<void> StagedParts::add(std::string const& command, std::string_view spec, std::string part)
{
    auto parsed = parse_spec(spec);
    if (!parsed)
        return make_error("malformed part header for command `" + command + "`");
    auto same = [&](StagedUpload const& upload) { return upload.command == command && upload.id == parsed->id; };
    auto found = std::find_if(m_uploads.begin(), m_uploads.end(), same);
    // Index 0 replaces an upload with the same command and id rather than appending to it, so a
    // restarted upload starts over.
    if (parsed->index == 0) {
        if (found != m_uploads.end())
            m_uploads.erase(found);
        // An upload the page gave up on (a reload, a failed save) makes way for new ones.
        while (m_uploads.size() >= kMaxStagedUploads)
            m_uploads.pop_front();
        StagedUpload upload { command, std::string(parsed->id), {}, 0, std::nullopt };
        if (parsed->gzip)
            upload.gzip.emplace();
        m_uploads.push_back(std::move(upload));
        found = std::prev(m_uploads.end());
    }
    // found may point at the upload just created for part 0, so a refused first part drops it too.
    auto refuse = [&](std::string why) -> Result<void> {
        if (found != m_uploads.end())
            m_uploads.erase(found);
        return make_error("part refused for command `" + command + "`: " + why);
    };
    if (found == m_uploads.end())
        return refuse("its first part never arrived");
    if (found->gzip.has_value() != parsed->gzip)
        return refuse("its parts differ in encoding");
    if (parsed->index != found->parts)
        return refuse("it does not follow the parts so far");
    // The cap counts the bytes held by all uploads together, not only this one's, and is checked
    // before the part is fed or appended.
    if (bytes_held() + part.size() > kMaxStagedBytes)
        return refuse("more than " + std::to_string(kMaxStagedBytes >> 20) + " MiB waiting");
    if (found->gzip) {
        if (auto checked = found->gzip->feed(part); !checked)
            return refuse(checked.message());
    }
    // The first part is moved in to avoid a copy; later parts are appended.
    if (found->bytes.empty())
        found->bytes = std::move(part);
    else
        found->bytes += part;
    ++found->parts;
    return {};
}

Result<StagedUpload> StagedParts::take(std::string const& command, std::string_view id)
{
    auto found = std::find_if(m_uploads.begin(), m_uploads.end(),
        [&](StagedUpload const& upload) { return upload.command == command && upload.id == id; });
    if (found == m_uploads.end())
        return make_error("the parts of command `" + command + "` did not all arrive");
    // Moved out before erasing, since erase destroys the list node holding it.
    StagedUpload upload = std::move(*found);
    m_uploads.erase(found);
    return upload;
}

std::size_t StagedParts::bytes_held() const
{
    std::size_t total = 0;
    for (auto const& upload : m_uploads)
        total += upload.bytes.size();
    return total;
}

} // namespace zelvo::app
