#include "platform/window_placement.h"

#include <gtest/gtest.h>

namespace zelvo::platform {
namespace {

WindowGeometry placed(int width, int height, std::optional<int> x, std::optional<int> y, bool maximized = false)
{
    WindowGeometry g;
    g.width = width;
    g.height = height;
    g.x = x;
    g.y = y;
    g.maximized = maximized;
    return g;
}

void expect_placement(WindowGeometry const& g, int width, int height, std::optional<int> x, std::optional<int> y, bool maximized)
{
    EXPECT_EQ(g.width, width);
    EXPECT_EQ(g.height, height);
    EXPECT_EQ(g.x, x);
    EXPECT_EQ(g.y, y);
    EXPECT_EQ(g.maximized, maximized);
}

// The window as the program starts it: default size, then the remembered state applied.
NormalPlacement starting_window(std::optional<WindowGeometry> remembered)
{
    NormalPlacement placement;
    placement.seed(placed(1280, 800, std::nullopt, std::nullopt));
    if (remembered)
        placement.seed(*remembered);
    return placement;
}

TEST(NormalPlacement, MaximizedWindowsRememberTheirNormalSizeAcrossRestarts)
{
    WindowGeometry const screen = placed(1920, 1080, 0, 0, true);

    // First run: the user sizes the window, then maximizes it and closes it.
    auto first = starting_window(std::nullopt);
    first.observe(placed(1000, 700, 40, 50));
    first.observe(screen);
    auto saved = first.to_remember(screen);
    expect_placement(saved, 1000, 700, 40, 50, true);

    // Second run: restored maximized and closed without ever being un-maximized.
    auto second = starting_window(saved);
    second.observe(screen);
    expect_placement(second.to_remember(screen), 1000, 700, 40, 50, true);

    // Third run: un-maximized (back to 1000x700), moved and resized, closed normal.
    auto third = starting_window(second.to_remember(screen));
    third.observe(screen);
    third.observe(placed(1000, 700, 40, 50));
    third.observe(placed(900, 600, 10, 20));
    expect_placement(third.to_remember(placed(900, 600, 10, 20)), 900, 600, 10, 20, false);
}

TEST(NormalPlacement, FullScreenAndNeverNormalWindows)
{
    // Never seen in its normal state: the default size, no position.
    auto fresh = starting_window(std::nullopt);
    fresh.observe(placed(1920, 1080, 0, 0, true));
    expect_placement(fresh.to_remember(placed(1920, 1080, 0, 0, true)), 1280, 800, std::nullopt, std::nullopt, true);

    auto window = starting_window(std::nullopt);
    window.observe(placed(1100, 650, 5, 6));
    auto full = placed(1920, 1080, 0, 0);
    full.fullscreen = true;
    window.observe(full);
    auto saved = window.to_remember(full);
    expect_placement(saved, 1100, 650, 5, 6, false);
    EXPECT_TRUE(saved.fullscreen);
}

} // namespace
} // namespace zelvo::platform
