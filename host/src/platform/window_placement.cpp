/*
 * Keeps the last normal-state size and position. seed and observe store the usable parts of a
 * geometry, and to_remember puts them into a maximized or full-screen geometry before it is
 * remembered.
 */
#include "platform/window_placement.h"

namespace zelvo::platform {

void NormalPlacement::seed(WindowGeometry const& geometry)
{
    // A non-positive size, or a position missing either coordinate, leaves that part of the stored
    // value as it was.
    if (geometry.width > 0 && geometry.height > 0) {
        m_width = geometry.width;
        m_height = geometry.height;
    }
    if (geometry.x && geometry.y) {
        m_x = geometry.x;
        m_y = geometry.y;
    }
}

void NormalPlacement::observe(WindowGeometry const& current)
{
    if (current.maximized || current.fullscreen)
        return;
    seed(current);
}

WindowGeometry NormalPlacement::to_remember(WindowGeometry const& current) const
{
    WindowGeometry remembered = current;
    if (!current.maximized && !current.fullscreen)
        return remembered;
    // Until a positive size is stored, the current size is kept; the position is always replaced,
    // even with empty values.
    if (m_width > 0 && m_height > 0) {
        remembered.width = m_width;
        remembered.height = m_height;
    }
    remembered.x = m_x;
    remembered.y = m_y;
    return remembered;
}

} // namespace zelvo::platform
