/*
 * Decides whether one canonical path equals or lies below another by walking both paths'
 * components in step, without touching the filesystem.
 */
#include "common/path_containment.h"

#include <iterator>

namespace zelvo {

bool lies_within(std::filesystem::path const& root, std::filesystem::path const& target)
{
    auto target_it = target.begin();
    for (auto root_it = root.begin(); root_it != root.end(); ++root_it, ++target_it) {
        // Root "/a/b/" ends in an empty component, so once "a" and "b" have matched, target "/a/b"
        // counts as inside.
        if (root_it->empty() && std::next(root_it) == root.end())
            return true; // a trailing separator on the root
        if (target_it == target.end() || *root_it != *target_it)
            return false;
    }
    return true;
}

} // namespace zelvo
