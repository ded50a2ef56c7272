// Keeps presentations to the vertical blanks of a screen where the driver does not: a grid of
// blanks one refresh period apart, anchored at the first presentation. A presentation with
// sync interval N >= 1 waits for the first blank that is at least N blanks after the blank of
// the previous presentation and not in the past; interval 0 goes at once and counts as shown
// in the period it falls into. So at most one frame is shown per N refresh periods.
#pragma once

#include <chrono>
#include <cstdint>

namespace tinkerloom::platform {

class PresentPacer {
public:
    using Clock = std::chrono::steady_clock;

    // When a presentation asked for at `now` with `syncInterval` may be shown.
    Clock::time_point due(Clock::time_point now, std::uint32_t syncInterval) const;

    // Records a presentation shown at `shownAt` (the moment due() gave). `refreshRate` is the
    // screen's, in hertz (values outside 1 to 1000 count as 60); when it changes, the grid
    // starts again at this presentation.
    void presented(Clock::time_point shownAt, double refreshRate);

    static Clock::duration refreshPeriod(double refreshRate);

private:
    // The index of the blank at or before `time` on the grid.
    std::int64_t blankAtOrBefore(Clock::time_point time) const;

    bool anchored_ = false;
    Clock::time_point anchor_{};
    Clock::duration period_{};
    std::int64_t lastBlank_ = 0;
};

} // namespace tinkerloom::platform
