// The real program under an X display with no window manager: the main window opens at the top
// left of the screen, where it asked to be, not where the toolkit would centre it.
#include "desktop_harness.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::e2e {
namespace {

TEST(WindowPosition, WithoutAWindowManagerTheWindowOpensAtTheTopLeftOfTheScreen) {
    if (const auto reason = displayUnavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    StartedProcess program({programPath});
    const std::vector<std::string> windows = waitForWindows(program.id(), "^Tinkerloom$");
    ASSERT_FALSE(windows.empty()) << "no main window; standard error: " << program.standardError();
    WindowGeometry geometry;
    EXPECT_TRUE(waitFor("the main window at 0,0",
                        [&] {
                            geometry = windowGeometry(windows.front());
                            return geometry.x == 0 && geometry.y == 0;
                        }))
        << "it is at " << geometry.x << "," << geometry.y;
    focusWindow(windows.front());
    pressKey("Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
}

} // namespace
} // namespace tinkerloom::e2e
