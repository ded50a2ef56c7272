// The presentation queue that the layer models where the driver ignores sync intervals, on a
// made-up clock.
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

// A caller that asks again as soon as it may.
constexpr double asSoonAsItMay = -1;

struct Request {
    double askedAt; // ms after the first, or asSoonAsItMay
    std::uint32_t syncInterval;
    double shownAt;
    double callerResumes;
};

struct PacingCase {
    const char* name;
    std::vector<Request> requests;
    int framesInFlight = PresentPacer::defaultFramesInFlight;
};

// Test names say which case failed; this keeps gtest from printing the bytes.
void PrintTo(const PacingCase& value, std::ostream* out) {
    *out << value.name;
}

class PresentQueueTest : public ::testing::TestWithParam<PacingCase> {};

TEST_P(PresentQueueTest, ShowsEachFrameAtItsBlankAndHoldsTheCallerOnlyWhileTheQueueIsFull) {
    const PacingCase& pacing = GetParam();
    PresentPacer pacer(pacing.framesInFlight);
    double resumed = 0;
    for (std::size_t index = 0; index < pacing.requests.size(); ++index) {
        const Request& request = pacing.requests[index];
        const double askedAt = request.askedAt == asSoonAsItMay ? resumed : request.askedAt;
        const PresentPacer::Presentation shown =
            pacer.present(at(askedAt), request.syncInterval, refreshRate);
        EXPECT_NEAR(since(shown.shownAt), request.shownAt, 0.001) << "frame " << index;
        EXPECT_NEAR(since(shown.callerResumes), request.callerResumes, 0.001) << "frame " << index;
        resumed = since(shown.callerResumes);
    }
}

constexpr double soon = asSoonAsItMay;

INSTANTIATE_TEST_SUITE_P(
    Sequences, PresentQueueTest,
    ::testing::Values(
        // The first presentation anchors the blanks and goes at once.
        PacingCase{"IntervalZeroNeverWaits", {{0, 0, 0, 0}, {1, 0, 1, 1}, {2, 0, 2, 2}}},
        // Three frames in flight: the fourth presentation ahead of the screen holds the caller
        // until the oldest queued one has been shown.
        PacingCase{"IntervalOneAsFastAsItMay",
                   {{soon, 1, 0, 0},
                    {soon, 1, 20, 0},
                    {soon, 1, 40, 0},
                    {soon, 1, 60, 0},
                    {soon, 1, 80, 20},
                    {soon, 1, 100, 40},
                    {soon, 1, 120, 60}}},
        PacingCase{"IntervalTwoAsFastAsItMay",
                   {{soon, 2, 0, 0},
                    {soon, 2, 40, 0},
                    {soon, 2, 80, 0},
                    {soon, 2, 120, 0},
                    {soon, 2, 160, 40},
                    {soon, 2, 200, 80}}},
        PacingCase{"OneFrameInFlight",
                   {{soon, 1, 0, 0}, {soon, 1, 20, 0}, {soon, 1, 40, 20}, {soon, 1, 60, 40}},
                   1},
        // A caller slower than the screen finds the queue empty: shown at the next blank.
        PacingCase{"OncePerOneAndAHalfPeriodsNeverWaits",
                   {{0, 1, 0, 0}, {30, 1, 40, 30}, {60, 1, 60, 60}, {90, 1, 100, 90}}},
        PacingCase{"LateCallerWaitsForTheNextBlankNotAWholeInterval",
                   {{0, 2, 0, 0}, {95, 2, 100, 95}}},
        PacingCase{"CallerExactlyOnABlank", {{0, 1, 0, 0}, {60, 1, 60, 60}}},
        // An immediate presentation uses up the blank it falls after, and cannot overtake
        // those queued before it.
        PacingCase{"ZeroThenOne", {{0, 1, 0, 0}, {25, 0, 25, 25}, {26, 1, 40, 26}}},
        PacingCase{"ZeroBehindQueuedFrames",
                   {{0, 1, 0, 0}, {0, 1, 20, 0}, {0, 0, 20, 0}, {0, 1, 40, 0}, {0, 1, 60, 20}}},
        PacingCase{"MixedIntervals", {{0, 1, 0, 0}, {0, 2, 40, 0}, {0, 1, 60, 0}, {0, 2, 100, 0}}}),
    [](const auto& suiteCase) { return std::string(suiteCase.param.name); });

// Presentations per second of a caller that presents again `work` after it may go on.
double presentationsPerSecond(std::uint32_t syncInterval, Clock::duration work) {
    PresentPacer pacer;
    Clock::time_point now = start;
    int counted = 0;
    const Clock::time_point countFrom = start + std::chrono::seconds(1); // past the first burst
    const Clock::time_point countTo = countFrom + std::chrono::seconds(10);
    while (now < countTo) {
        const PresentPacer::Presentation shown = pacer.present(now, syncInterval, refreshRate);
        EXPECT_GE(shown.callerResumes, now);
        if (shown.shownAt >= countFrom && shown.shownAt < countTo) {
            ++counted;
        }
        now = shown.callerResumes + work;
    }
    return counted / 10.0;
}

TEST(PresentQueue, ACallerThatPresentsAsFastAsItMayKeepsToTheRefreshRateOverInterval) {
    for (const Clock::duration work : {Clock::duration::zero(), Clock::duration(microseconds(700)),
                                       Clock::duration(milliseconds(13))}) {
        SCOPED_TRACE(std::to_string(std::chrono::duration<double, std::milli>(work).count()) +
                     " ms between presentations");
        EXPECT_NEAR(presentationsPerSecond(1, work), refreshRate, 0.1 + 1e-9);
        EXPECT_NEAR(presentationsPerSecond(2, work), refreshRate / 2, 0.1 + 1e-9);
    }
}

TEST(PresentQueue, ACallerThatPresentsOncePerRefreshIsNeverHeld) {
    PresentPacer pacer;
    for (int frame = 0; frame < 500; ++frame) {
        // Anywhere in the first nine tenths of its period: never two frames per period on
        // average, though two requests may fall into one period.
        const Clock::time_point now =
            start + milliseconds(20) * frame + microseconds((frame * 7919) % 18000);
        const PresentPacer::Presentation shown = pacer.present(now, 1, refreshRate);
        ASSERT_EQ(shown.callerResumes, now) << "frame " << frame;
        ASSERT_GE(shown.shownAt, now);
        ASSERT_LE(shown.shownAt - now, milliseconds(60)) << "frame " << frame;
    }
}

TEST(PresentQueue, NoTwoFramesOfIntervalTwoAreShownWithinTwoPeriods) {
    PresentPacer pacer;
    Clock::time_point now = start;
    Clock::time_point previous{};
    for (int frame = 0; frame < 200; ++frame) {
        now += microseconds((frame * 7919) % 30000); // callers at uneven times
        const PresentPacer::Presentation shown = pacer.present(now, 2, refreshRate);
        if (frame > 0) {
            EXPECT_GE(shown.shownAt - previous, milliseconds(40)) << "frame " << frame;
        }
        previous = shown.shownAt;
        now = shown.callerResumes;
    }
}

TEST(PresentQueue, QueuedCountsThePresentationsNotYetShown) {
    PresentPacer pacer;
    for (int frame = 0; frame < 4; ++frame) {
        pacer.present(start, 1, refreshRate); // shown at 0, 20, 40 and 60 ms
    }
    EXPECT_EQ(pacer.queuedAt(at(0)), 3);
    EXPECT_EQ(pacer.queuedAt(at(20)), 2);
    EXPECT_EQ(pacer.queuedAt(at(59)), 1);
    EXPECT_EQ(pacer.queuedAt(at(60)), 0);
}

TEST(PresentQueue, ARefreshRateChangeStartsANewGridWhereTheQueueEnds) {
    PresentPacer pacer;
    pacer.present(at(0), 1, 50.0);
    pacer.present(at(0), 1, 50.0);                                         // shown at 20
    EXPECT_NEAR(since(pacer.present(at(5), 1, 100.0).shownAt), 20, 0.001); // now 10 ms periods
    EXPECT_NEAR(since(pacer.present(at(6), 1, 100.0).shownAt), 30, 0.001);
}

TEST(PresentQueue, UnusableRatesCountAsSixtyHertz) {
    const auto sixty = PresentPacer::refreshPeriod(60.0);
    for (const double rate : {0.0, -5.0, 0.5, 5000.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(PresentPacer::refreshPeriod(rate), sixty) << rate;
    }
    EXPECT_EQ(PresentPacer::refreshPeriod(50.0), milliseconds(20));
}

} // namespace
} // namespace tinkerloom::platform
