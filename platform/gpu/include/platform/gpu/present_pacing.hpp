// A swap chain's presentation queue, modelled for backends whose driver does not keep sync
// intervals (a virtual X server, Wine). Vertical blanks lie on a grid one refresh period apart,
// anchored at the first presentation. A presentation with sync interval N >= 1 is shown at the
// Nth blank after the one at which the presentation before it was shown, or at the first blank
// that is not in the past if that is later; one with interval 0 is shown at once, or as soon as
// those queued before it have been shown, and counts as shown at the blank it falls after.
// Presentations asked for but not yet shown wait in the queue; the caller is held only while
// the queue is full, as a swap chain holds it: with up to three frames in flight, a program
// that presents once per refresh never waits, and one that presents faster is held to one
// presentation per N refresh periods.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace tinkerloom::platform {

class PresentPacer {
public:
    using Clock = std::chrono::steady_clock;

    // Direct3D's default: a swap chain queues up to three presentations.
    static constexpr int defaultFramesInFlight = 3;

    explicit PresentPacer(int framesInFlight = defaultFramesInFlight);

    struct Presentation {
        Clock::time_point shownAt;       // when the screen shows it
        Clock::time_point callerResumes; // when the caller may go on: the asking time, unless
                                         // the queue was full
    };

    // Queues a presentation asked for at `now` with `syncInterval` on a screen that refreshes
    // `refreshRate` times a second (values outside 1 to 1000 count as 60); when the rate
    // changes, the grid starts again where the queue ends. The caller waits until
    // callerResumes and then presents.
    Presentation present(Clock::time_point now, std::uint32_t syncInterval, double refreshRate);

    // Presentations asked for and not yet shown at `now`.
    int queuedAt(Clock::time_point now) const;

    static Clock::duration refreshPeriod(double refreshRate);

private:
    // The index of the blank at or before `time` on the grid.
    std::int64_t blankAtOrBefore(Clock::time_point time) const;
    Clock::time_point blankTime(std::int64_t blank) const { return anchor_ + blank * period_; }

    int framesInFlight_;
    bool anchored_ = false;
    Clock::time_point anchor_{};
    Clock::duration period_{};
    std::int64_t lastBlank_ = 0;          // the blank the last presentation was shown at or after
    Clock::time_point lastShownAt_{};     // when the last presentation is shown
    std::deque<Clock::time_point> queue_; // when each queued presentation is shown, in order
};

} // namespace tinkerloom::platform
