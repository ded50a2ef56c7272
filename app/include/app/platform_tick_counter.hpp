// The platform's monotonic clock as the counter the pacing reads.
#pragma once

#include "core/pacing.hpp"

namespace tinkerloom {

class PlatformTickCounter final : public TickCounter {
public:
    std::int64_t readTicks() override;
    std::int64_t ticksPerSecond() override;
};

} // namespace tinkerloom
