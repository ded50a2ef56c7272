// The history of a run in machine time that can step back (--back): the run itself records
// into it (simulated_run.cpp); here it begins, and steps back with the presentations' count.
#include "display/image_upkeep.hpp"
#include "runner/simulated_run.hpp"

#include <algorithm>
#include <iterator>

namespace tinkerloom::runner {

void notePresentCount(RecordedRun& recording, std::uint64_t key) {
    const std::uint64_t presents = recording.presenter->presentCount;
    if (recording.presentCounts.empty() || recording.presentCounts.back().second != presents) {
        recording.presentCounts.emplace_back(key, presents);
    }
}

RecordedRun beginRecordedRun(HeadlessMachine& headless) {
    RecordedRun recording{debugger::beginHistory(*headless.machine), headless.presenter.get(), {}};
    notePresentCount(recording, 0);
    return recording;
}

std::uint64_t stepRecordedRunBack(Machine& machine, RecordedRun& recording, std::uint64_t count) {
    const std::uint64_t stepped = debugger::stepBack(recording.history, machine, count);
    // The frame image is the host's: drawn again whole, it shows the display stepped back to.
    markWholeImageStale(machine);
    updateFrameImage(machine);
    // The presentations up to the position, those of the events at it left out.
    const std::uint64_t key = 2 * recording.history.position;
    const auto after = std::upper_bound(
        recording.presentCounts.begin(), recording.presentCounts.end(), key,
        [](std::uint64_t value, const auto& entry) { return value < entry.first; });
    recording.presenter->presentCount = std::prev(after)->second;
    return stepped;
}

} // namespace tinkerloom::runner
