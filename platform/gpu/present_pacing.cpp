/*
 * Models a presentation queue on times the caller passes in, without reading a clock or sleeping.
 * Each call to present() drops frames already shown, places the new one on or between the blanks
 * of a grid, and tells when the caller may go on. The placement builds on the previous one, so
 * calls must come in presentation order.
 */
#include "platform/gpu/present_pacing.hpp"

#include <algorithm>

namespace tinkerloom::platform {

// With at least one frame allowed, a caller never waits for the frame it has just queued.
PresentPacer::PresentPacer(int framesInFlight) : framesInFlight_(std::max(framesInFlight, 1)) {}

PresentPacer::Clock::duration PresentPacer::refreshPeriod(double refreshRate) {
    // Written as a negation so that NaN also falls back to 60.
    if (!(refreshRate >= 1.0 && refreshRate <= 1000.0)) {
        refreshRate = 60.0;
    }
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / refreshRate));
}

std::int64_t PresentPacer::blankAtOrBefore(Clock::time_point time) const {
    const Clock::duration since = time - anchor_;
    // Division truncates toward zero: with a period of 10, -3 gives 0 and is corrected to -1.
    std::int64_t index = since / period_;
    if (since < Clock::duration::zero() && since % period_ != Clock::duration::zero()) {
        --index; // toward minus infinity
    }
    return index;
}

int PresentPacer::queuedAt(Clock::time_point now) const {
    return static_cast<int>(std::count_if(queue_.begin(), queue_.end(),
                                          [now](Clock::time_point shown) { return shown > now; }));
}

PresentPacer::Presentation PresentPacer::present(Clock::time_point now, std::uint32_t syncInterval,
                                                 double refreshRate) {
    // Shown times never decrease, so the front is the earliest.
    while (!queue_.empty() && queue_.front() <= now) {
        queue_.pop_front(); // shown by now
    }

    const Clock::duration period = refreshPeriod(refreshRate);
    Clock::time_point shownAt;
    if (!anchored_ || period != period_) {
        // The first presentation, or a new screen rate: it goes as soon as the queue lets it,
        // and the blanks are counted from there.
        shownAt = anchored_ ? std::max(now, lastShownAt_) : now;
        anchored_ = true;
        anchor_ = shownAt;
        period_ = period;
        lastBlank_ = 0;
    } else if (syncInterval == 0) {
        shownAt = std::max(now, lastShownAt_);
        // An unsynchronised frame uses up its period, so interval 1 next means the following
        // blank.
        lastBlank_ = blankAtOrBefore(shownAt);
    } else {
        const std::int64_t atOrBefore = blankAtOrBefore(now);
        const std::int64_t notInThePast =
            blankTime(atOrBefore) == now ? atOrBefore : atOrBefore + 1;
        // With blanks every 10 ms, last blank 2, interval 1 and now at 34, max(3, 4) gives 40 ms.
        lastBlank_ = std::max(lastBlank_ + static_cast<std::int64_t>(syncInterval), notInThePast);
        shownAt = blankTime(lastBlank_);
    }
    lastShownAt_ = shownAt;

    Presentation presentation{shownAt, now};
    if (shownAt > now) {
        queue_.push_back(shownAt);
    }
    // Full: the caller waits until enough of those queued before it have been shown.
    const auto excess = static_cast<std::ptrdiff_t>(queue_.size()) - framesInFlight_;
    // Three queued with two allowed: the caller resumes once the first is shown.
    if (excess > 0) {
        presentation.callerResumes = queue_[static_cast<std::size_t>(excess - 1)];
    }
    return presentation;
}

} // namespace tinkerloom::platform
