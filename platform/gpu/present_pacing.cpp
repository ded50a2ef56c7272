#include "platform/gpu/present_pacing.hpp"

#include <algorithm>

namespace tinkerloom::platform {

PresentPacer::Clock::duration PresentPacer::refreshPeriod(double refreshRate) {
    if (!(refreshRate >= 1.0 && refreshRate <= 1000.0)) {
        refreshRate = 60.0;
    }
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / refreshRate));
}

std::int64_t PresentPacer::blankAtOrBefore(Clock::time_point time) const {
    const Clock::duration since = time - anchor_;
    std::int64_t index = since / period_;
    if (since < Clock::duration::zero() && since % period_ != Clock::duration::zero()) {
        --index; // toward minus infinity
    }
    return index;
}

PresentPacer::Clock::time_point PresentPacer::due(Clock::time_point now,
                                                  std::uint32_t syncInterval) const {
    if (syncInterval == 0 || !anchored_) {
        return now;
    }
    const std::int64_t atOrBefore = blankAtOrBefore(now);
    const std::int64_t notInThePast =
        anchor_ + atOrBefore * period_ == now ? atOrBefore : atOrBefore + 1;
    const std::int64_t blank =
        std::max(lastBlank_ + static_cast<std::int64_t>(syncInterval), notInThePast);
    return anchor_ + blank * period_;
}

void PresentPacer::presented(Clock::time_point shownAt, double refreshRate) {
    const Clock::duration period = refreshPeriod(refreshRate);
    if (!anchored_ || period != period_) {
        anchored_ = true;
        anchor_ = shownAt;
        period_ = period;
        lastBlank_ = 0;
        return;
    }
    lastBlank_ = std::max(lastBlank_, blankAtOrBefore(shownAt));
}

} // namespace tinkerloom::platform
