// The real program under an X display: while one of its menus is open the run loop stands still,
// as it does where the system runs a menu in a modal loop of its own. The program measures that
// itself: programs/longest_pause.asm draws the longest pause between two turns of its loop, in
// ticks of the delay timer, which counts on whatever the loop does.
#include "desktop_harness.hpp"
#include "tests/app/e2e/longest_pause_probe.hpp"
#include "tests/support/x_session.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace tinkerloom::e2e {
namespace {

using namespace std::chrono_literals;

const std::string longestPauseProgram = TINKERLOOM_LONGEST_PAUSE_PROGRAM;

// A menu held open this long gives a pause of 125 ticks; a pause of 90 (1.44 s) or more can
// only come from the menu, as the loop's turns take under 30 ms.
constexpr auto menuHeldOpen = 2s;
constexpr int pauseOfTheMenu = 90;
// Before the menu opens, the longest pause must be well below that; a machine so busy that the
// program stalls that long by itself is started over with F3.
constexpr int pauseBeforeTheMenu = 60;

class HeldLoop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto reason = displayUnavailableReason()) {
            GTEST_SKIP() << *reason;
        }
    }
};

// The probe's reading once it is readable and `accept` takes it; the last reading (or none)
// when the patience runs out, a failure added.
template <typename Accept>
std::optional<LongestPauseReading> readingOnceIt(const std::string& window, const std::string& what,
                                                 Accept accept) {
    std::optional<LongestPauseReading> reading;
    const auto waited = waitFor(what, [&] {
        reading = readLongestPause(captureWindow(window));
        return reading.has_value() && accept(*reading);
    });
    EXPECT_TRUE(waited) << (reading ? "the longest pause read " +
                                          std::to_string(reading->longestPause) + " ticks"
                                    : std::string("the probe's picture not readable"));
    return reading;
}

TEST_F(HeldLoop, AnOpenMenuStopsInstructionsAndFramesUntilItCloses) {
    StartedProcess program({programPath, longestPauseProgram});
    const std::vector<std::string> windows = waitForWindows(program.id(), "^Tinkerloom$");
    ASSERT_FALSE(windows.empty()) << "no main window; standard error: " << program.standardError();
    const std::string window = windows.front();
    focusWindow(window);

    // Running: the dot moves from one reading to the next.
    std::optional<LongestPauseReading> first;
    std::optional<LongestPauseReading> running =
        readingOnceIt(window, "the probe's dot to move", [&](const LongestPauseReading& now) {
            if (!first) {
                first = now;
                return false;
            }
            return now.dotRow != first->dotRow;
        });
    ASSERT_TRUE(running);
    for (int attempt = 0; attempt < 3 && running->longestPause >= pauseBeforeTheMenu; ++attempt) {
        pressKey("F3");
        running = readingOnceIt(
            window, "a short longest pause after a reset",
            [](const LongestPauseReading& now) { return now.longestPause < pauseBeforeTheMenu; });
        ASSERT_TRUE(running);
    }
    ASSERT_LT(running->longestPause, pauseBeforeTheMenu)
        << "the program keeps stalling by itself; what the menu does cannot be told";

    pressKey("alt+f");
    ASSERT_FALSE(waitForMenuPopup(program.id(), window).empty()) << "the File menu did not open";
    const std::optional<LongestPauseReading> atOpen = readingOnceIt(
        window, "the probe beside the open menu", [](const LongestPauseReading&) { return true; });
    ASSERT_TRUE(atOpen);
    // That nothing is presented can only be seen by waiting: a fixed time, then a look.
    std::this_thread::sleep_for(menuHeldOpen);
    // A capture taken as the menu repaints may not read: it is taken again until one does.
    const std::optional<LongestPauseReading> later =
        readingOnceIt(window, "the probe readable with the menu open",
                      [](const LongestPauseReading&) { return true; });
    ASSERT_TRUE(later) << "the probe's picture not readable with the menu open";
    EXPECT_EQ(later->dotRow, atOpen->dotRow) << "frames came while the menu was open";
    ASSERT_FALSE(visibleWindows(program.id(), ".*").empty());

    // A click low in the picture closes the menu (and means nothing to the program).
    const WindowGeometry geometry = windowGeometry(window);
    xdotool({"mousemove", std::to_string(geometry.x + geometry.width / 2),
             std::to_string(geometry.y + geometry.height * 7 / 8), "click", "1"});
    readingOnceIt(
        window, "the machine's own record of the pause the menu made",
        [](const LongestPauseReading& now) { return now.longestPause >= pauseOfTheMenu; });

    focusWindow(window);
    pressKey("Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
}

} // namespace
} // namespace tinkerloom::e2e
