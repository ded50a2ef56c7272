// The layer's own pacing of sync intervals 1 and 2, on a made-up clock.
#include "platform/gpu/present_pacing.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace tinkerloom::platform {
namespace {

using Clock = PresentPacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr double refreshRate = 50.0; // a 20 ms period keeps the numbers plain
const Clock::time_point start = Clock::time_point(std::chrono::hours(1));

Clock::time_point at(double offset) {
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double, std::milli>(offset));
}

double since(Clock::time_point time) {
    return std::chrono::duration<double, std::milli>(time - start).count();
}

struct PacingCase {
    const char* name;
    // Each request: when it is made (ms after the first) and its sync interval.
    std::vector<std::pair<double, std::uint32_t>> requests;
    // When each is shown.
    std::vector<double> shown;
};

// Test names say which case failed; this keeps gtest from printing the bytes.
void PrintTo(const PacingCase& value, std::ostream* out) {
    *out << value.name;
}

class PresentPacingTest : public ::testing::TestWithParam<PacingCase> {};

TEST_P(PresentPacingTest, ShowsEachFrameAtTheExpectedBlank) {
    const PacingCase& pacing = GetParam();
    ASSERT_EQ(pacing.requests.size(), pacing.shown.size());
    PresentPacer pacer;
    for (std::size_t index = 0; index < pacing.requests.size(); ++index) {
        const auto [requestedAt, interval] = pacing.requests[index];
        const Clock::time_point due = pacer.due(at(requestedAt), interval);
        EXPECT_NEAR(since(due), pacing.shown[index], 0.001) << "frame " << index;
        pacer.presented(due, refreshRate);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PresentPacingTest,
    ::testing::Values(
        // The first presentation anchors the blanks and goes at once.
        PacingCase{"IntervalZeroNeverWaits", {{0, 0}, {1, 0}, {2, 0}}, {0, 1, 2}},
        PacingCase{"IntervalOneOnePerPeriod", {{0, 1}, {0, 1}, {0, 1}}, {0, 20, 40}},
        PacingCase{"IntervalTwoOnePerTwoPeriods", {{0, 2}, {0, 2}, {0, 2}}, {0, 40, 80}},
        // A caller that comes late waits for the next blank, not a whole interval.
        PacingCase{"LateCallerWaitsForTheNextBlank", {{0, 2}, {95, 2}}, {0, 100}},
        PacingCase{"CallerExactlyOnABlank", {{0, 1}, {60, 1}}, {0, 60}},
        // Immediate presentations use up the blank they fall into.
        PacingCase{"ZeroThenOne", {{0, 1}, {25, 0}, {26, 1}}, {0, 25, 40}},
        PacingCase{"MixedIntervals", {{0, 1}, {0, 2}, {0, 1}, {0, 2}}, {0, 40, 60, 100}}),
    [](const auto& suiteCase) { return std::string(suiteCase.param.name); });

TEST(PresentPacing, AtMostOneFramePerTwoPeriodsOverAnyStretch) {
    PresentPacer pacer;
    Clock::time_point now = start;
    std::vector<Clock::time_point> shown;
    for (int frame = 0; frame < 200; ++frame) {
        now += microseconds(1000 + (frame * 7919) % 30000); // callers at uneven times
        const Clock::time_point due = pacer.due(now, 2);
        ASSERT_GE(due, now);
        shown.push_back(due);
        pacer.presented(due, refreshRate);
        now = due;
    }
    for (std::size_t index = 1; index < shown.size(); ++index) {
        EXPECT_GE(shown[index] - shown[index - 1], milliseconds(40)) << "frame " << index;
    }
}

TEST(PresentPacing, ARefreshRateChangeStartsANewGrid) {
    PresentPacer pacer;
    pacer.presented(at(0), 50.0);
    pacer.presented(at(20), 50.0);
    pacer.presented(at(21), 100.0); // now 10 ms periods, anchored here
    EXPECT_NEAR(since(pacer.due(at(21), 1)), 31, 0.001);
}

TEST(PresentPacing, UnusableRatesCountAsSixtyHertz) {
    const auto sixty = PresentPacer::refreshPeriod(60.0);
    for (const double rate : {0.0, -5.0, 0.5, 5000.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(PresentPacer::refreshPeriod(rate), sixty) << rate;
    }
    EXPECT_EQ(PresentPacer::refreshPeriod(50.0), milliseconds(20));
}

} // namespace
} // namespace tinkerloom::platform
