#pragma once

// The window's normal placement: the size and position it has when neither maximized nor
// full screen. Window managers report only the current geometry, so a window closed while
// maximized would otherwise be remembered at its maximized size and un-maximize to that
// after the next start. Each backend feeds it every change the window reports.

#include "platform/desktop_shell.h"

namespace zelvo::platform {

class NormalPlacement {
public:
    // The placement to fall back to until the window has been seen in its normal state: the
    // configured default size, or the remembered state the window was restored to.
    void seed(WindowGeometry const& geometry);

    // A geometry the window reported; kept only while the window is in its normal state.
    void observe(WindowGeometry const& current);

    // What to remember: the current states (maximized, full screen, visible, decorated) with
    // the normal size and position.
    WindowGeometry to_remember(WindowGeometry const& current) const;

private:
    int m_width { 0 };
    int m_height { 0 };
    std::optional<int> m_x;
    std::optional<int> m_y;
};

} // namespace zelvo::platform
