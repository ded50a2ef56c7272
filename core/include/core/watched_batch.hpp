// The core's batch with fault stops: executeInstructions (core/execute_batch.hpp), looking
// before each instruction for the faults asked for (core/faults.hpp). The plain batch stays as
// it is, so that a run that asks for no stop pays nothing; this one pays only for the
// instructions that could meet a fault asked for, keeping PC in a register across the rest.
#pragma once

#include "core/execute_batch.hpp"
#include "core/faults.hpp"

#include <cstdint>
#include <optional>

namespace tinkerloom {

struct Machine;

struct WatchedBatchResult {
    BatchResult batch;
    // A fault of those watched that the instruction at PC meets: it has not run, and
    // `batch.executed` counts those before it.
    std::optional<FaultReport> fault;
};

// Executes up to `count` instructions as executeInstructions does, the idle stops included,
// but stops before the first that meets one of the `watched` faults.
WatchedBatchResult executeInstructionsWatching(Machine& machine, std::uint64_t count,
                                               bool stopWhenIdle, FaultSet watched);

} // namespace tinkerloom
