#pragma once

// Which company an installation serves. Both members are trimmed and non-empty when the
// profile comes from the sidecar; a profile recovered from an old store may carry an empty
// display name, which the page rejects.

#include "common/json.h"

#include <string>

namespace zelvo::records {

struct InstallProfile {
    std::string slug;
    std::string display_name;

    bool operator==(InstallProfile const&) const = default;
};

// {"slug": ..., "displayName": ...}, the shape the page receives.
inline Json to_json(InstallProfile const& profile)
{
    Json json = Json::object();
    json["slug"] = profile.slug;
    json["displayName"] = profile.display_name;
    return json;
}

} // namespace zelvo::records
