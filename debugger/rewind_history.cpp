#include "debugger/rewind_history.hpp"

#include "core/machine.hpp"
#include "core/pacing.hpp"

#include <algorithm>
#include <cstring>

namespace tinkerloom::debugger {

namespace {

// A keyframe comes sooner than its instruction count says after this many events (some five
// seconds of timer passes and frames) or this many bytes of undo log, so that dropping the
// oldest keyframe frees the budget in steps of a reasonable size.
constexpr std::uint64_t eventsPerKeyframe = 600;
constexpr std::uint64_t undoEntriesPerKeyframe = (std::uint64_t{1} << 20) / sizeof(MemoryUndo);

std::size_t keyframeBytes(const Keyframe& keyframe) {
    return sizeof(Keyframe) + keyframe.fields.size();
}
std::size_t eventBytes(const HistoryEvent& event) {
    return sizeof(HistoryEvent) + event.fields.size();
}

// Drops the oldest keyframe, with the undo entries and events that only it could reach, while
// the history holds more than its budget; the keyframe at or before the position stays.
void keepWithinBudget(RewindHistory& history) {
    while (history.bytesHeld > history.budgetBytes && history.keyframes.size() > 1 &&
           history.keyframes[1].count <= history.position) {
        const Keyframe& oldest = history.keyframes.front();
        const Keyframe& next = history.keyframes[1];
        history.bytesHeld -= keyframeBytes(oldest);
        const std::uint64_t undoCount = next.undoStart - oldest.undoStart;
        history.undo.erase(history.undo.begin(),
                           history.undo.begin() + static_cast<std::ptrdiff_t>(undoCount));
        history.undoDropped += undoCount;
        history.bytesHeld -= undoCount * sizeof(MemoryUndo);
        while (history.eventsDropped < next.eventsStart) {
            history.bytesHeld -= eventBytes(history.events.front());
            history.events.pop_front();
            ++history.eventsDropped;
        }
        history.keyframes.pop_front();
    }
}

// After an event or an undo entry: within the budget by dropping old keyframes, or when the
// newest is the only one left before the position, by a keyframe after the next instruction,
// which lets the others go.
void keepWithinBudgetSoon(RewindHistory& history) {
    if (history.bytesHeld > history.budgetBytes) [[unlikely]] {
        keepWithinBudget(history);
        if (history.bytesHeld > history.budgetBytes) {
            history.nextKeyframeAt = std::min(history.nextKeyframeAt, history.position + 1);
        }
    }
}

std::uint64_t eventsEnd(const RewindHistory& history) {
    return history.eventsDropped + history.events.size();
}
std::uint64_t undoEnd(const RewindHistory& history) {
    return history.undoDropped + history.undo.size();
}

void scheduleKeyframe(RewindHistory& history) {
    const Keyframe& last = history.keyframes.back();
    history.nextKeyframeAt = last.count + history.keyframeInstructions;
}

void takeKeyframe(RewindHistory& history, const Machine& machine) {
    Keyframe keyframe{history.position, undoEnd(history), history.eventsApplied,
                      captureStateFields(machine, true)};
    history.bytesHeld += keyframeBytes(keyframe);
    history.keyframes.push_back(std::move(keyframe));
    scheduleKeyframe(history);
    keepWithinBudget(history);
}

// After stepping back the events not yet applied and the instructions after the position are
// a recorded future; a live run or a new event replaces it.
void dropFuture(RewindHistory& history) {
    while (eventsEnd(history) > history.eventsApplied) {
        history.bytesHeld -= eventBytes(history.events.back());
        history.events.pop_back();
    }
    history.newest = history.position;
}

// The bytes the instruction about to run may overwrite. Whether they call for a keyframe or
// for dropping old ones is looked at after the stretch of instructions (runLogged).
void logMemoryWrite(RewindHistory& history, const Machine& machine, std::uint8_t length) {
    MemoryUndo& entry = history.undo.emplace_back();
    entry.address = machine.I; // I stays below 0x1000000, so I + 16 lies inside memory
    entry.length = length;
    std::memcpy(entry.bytes.data(), machine.memory.data() + entry.address, length);
}

FrameStepFields frameStepFieldsOf(const Machine& machine) {
    return {{machine.lastCpuTick, machine.nowTick, machine.lastFrameTick, machine.counterFrequency,
             machine.elapsedTicks, machine.cpuPeriod, machine.framePeriod},
            machine.staleImageGroups};
}

void applyEvent(Machine& machine, const HistoryEvent& event) {
    switch (event.kind) {
    case EventKind::timerPass:
        countTimersDown(machine);
        return;
    case EventKind::frameStep: {
        const auto& clocks = event.frame.clocks;
        machine.lastCpuTick = clocks[0];
        machine.nowTick = clocks[1];
        machine.lastFrameTick = clocks[2];
        machine.counterFrequency = clocks[3];
        machine.elapsedTicks = clocks[4];
        machine.cpuPeriod = clocks[5];
        machine.framePeriod = clocks[6];
        machine.staleImageGroups = event.frame.staleImageGroups;
        return;
    }
    case EventKind::state:
        restoreStateFields(machine, event.fields, false);
        return;
    }
}

// The events recorded at the position and not yet applied.
void applyEventsAtPosition(RewindHistory& history, Machine& machine) {
    while (history.eventsApplied < eventsEnd(history)) {
        const HistoryEvent& event = history.events[history.eventsApplied - history.eventsDropped];
        if (event.count != history.position) {
            break;
        }
        applyEvent(machine, event);
        ++history.eventsApplied;
    }
}

// Whether the instruction group (the word's top four bits) has a word that writes memory:
// 5 (5XY2) and F (FX33, FX55). One test of a bit sends every other word past memoryWriteOf.
constexpr bool mayWriteMemory(std::uint16_t word) {
    return ((0x8020u >> (word >> 12)) & 1u) != 0;
}

// Up to `count` instructions and no further than the next keyframe, each with its memory
// write logged, keeping PC in a register as executeInstructions does.
template <bool StopWhenIdle>
RecordedBatch runLoggedStretch(RewindHistory& history, Machine& machine, std::uint64_t count) {
    std::uint16_t pc = machine.PC;
    for (std::uint64_t done = 0; done < count; ++done) {
        const std::uint16_t word = fetchInstructionWord(machine, pc);
        if (mayWriteMemory(word)) [[unlikely]] {
            if (const MemoryWrite write = memoryWriteOf(word); write.writes) {
                logMemoryWrite(history, machine, write.length);
            }
        }
        std::uint16_t next = 0;
        if (!runInstructionWord(machine, pc, word, next)) {
            next = machine.PC;
        }
        if constexpr (StopWhenIdle) {
            if (next == pc) {
                if (const IdleState idle = idleStateOfRepeated(word); idle != IdleState::running) {
                    machine.PC = next;
                    return {done + 1, idle};
                }
            }
        }
        pc = next;
    }
    machine.PC = pc;
    return {count, IdleState::running};
}

// Instructions in stretches between keyframes, each keyframe taken after the instruction at
// which it falls due.
template <bool StopWhenIdle>
RecordedBatch runLogged(RewindHistory& history, Machine& machine, std::uint64_t count) {
    std::uint64_t executed = 0;
    while (executed < count) {
        // At least one: a keyframe due sooner is taken after this instruction.
        const std::uint64_t untilKeyframe = history.nextKeyframeAt > history.position
                                                ? history.nextKeyframeAt - history.position
                                                : 1;
        const std::uint64_t stretch = std::min(count - executed, untilKeyframe);
        const std::size_t undoBefore = history.undo.size();
        const RecordedBatch ran = runLoggedStretch<StopWhenIdle>(history, machine, stretch);
        executed += ran.executed;
        history.position += ran.executed;
        history.bytesHeld += (history.undo.size() - undoBefore) * sizeof(MemoryUndo);
        // Many memory writes bring the keyframe forward, to the end of the stretch.
        if (undoEnd(history) - history.keyframes.back().undoStart >= undoEntriesPerKeyframe) {
            history.nextKeyframeAt = std::min(history.nextKeyframeAt, history.position);
        }
        if (history.position >= history.nextKeyframeAt) {
            takeKeyframe(history, machine);
        } else {
            keepWithinBudgetSoon(history);
        }
        if (ran.stop != IdleState::running) {
            return {executed, ran.stop};
        }
    }
    return {executed, IdleState::running};
}

} // namespace

RewindHistory beginHistory(const Machine& machine, std::size_t budgetBytes,
                           std::uint64_t keyframeInstructions) {
    RewindHistory history;
    history.budgetBytes = budgetBytes;
    history.keyframeInstructions = std::max<std::uint64_t>(keyframeInstructions, 1);
    takeKeyframe(history, machine);
    return history;
}

MemoryWrite memoryWriteOf(std::uint16_t word) {
    const unsigned x = (word >> 8) & 0xF;
    if ((word & 0xF0FF) == 0xF033) {
        return {true, 3};
    }
    if ((word & 0xF0FF) == 0xF055) {
        return {true, static_cast<std::uint8_t>(x + 1)};
    }
    if ((word & 0xF00F) == 0x5002) {
        const unsigned y = (word >> 4) & 0xF;
        return {true, static_cast<std::uint8_t>((x > y ? x - y : y - x) + 1)};
    }
    return {};
}

RecordedBatch runRecorded(RewindHistory& history, Machine& machine, std::uint64_t count,
                          bool stopWhenIdle) {
    dropFuture(history);
    const RecordedBatch batch = stopWhenIdle ? runLogged<true>(history, machine, count)
                                             : runLogged<false>(history, machine, count);
    history.newest = history.position;
    return batch;
}

namespace {

void addEvent(RewindHistory& history, HistoryEvent event) {
    dropFuture(history);
    if (eventsEnd(history) - history.keyframes.back().eventsStart >= eventsPerKeyframe) {
        history.nextKeyframeAt = std::min(history.nextKeyframeAt, history.position + 1);
    }
    history.bytesHeld += eventBytes(event);
    history.events.push_back(std::move(event));
    history.eventsApplied = eventsEnd(history);
    keepWithinBudgetSoon(history);
}

} // namespace

void recordEvent(RewindHistory& history, const Machine& machine) {
    addEvent(history, {history.position, EventKind::state, {}, captureStateFields(machine, false)});
}

void recordTimerPass(RewindHistory& history) {
    addEvent(history, {history.position, EventKind::timerPass, {}, {}});
}

void recordFrameStep(RewindHistory& history, const Machine& machine) {
    addEvent(history, {history.position, EventKind::frameStep, frameStepFieldsOf(machine), {}});
}

std::uint64_t oldestPosition(const RewindHistory& history) {
    return history.keyframes.front().count;
}

std::uint64_t newestPosition(const RewindHistory& history) {
    return history.newest;
}

std::uint64_t stepBack(RewindHistory& history, Machine& machine, std::uint64_t count) {
    const std::uint64_t from = history.position;
    const std::uint64_t target = from - std::min(count, from - oldestPosition(history));
    // The last keyframe at or before the target.
    auto keyframe = std::upper_bound(
        history.keyframes.begin(), history.keyframes.end(), target,
        [](std::uint64_t value, const Keyframe& frame) { return value < frame.count; });
    --keyframe;
    while (undoEnd(history) > keyframe->undoStart) {
        const MemoryUndo& entry = history.undo.back();
        std::memcpy(machine.memory.data() + entry.address, entry.bytes.data(), entry.length);
        history.undo.pop_back();
        history.bytesHeld -= sizeof(MemoryUndo);
    }
    restoreStateFields(machine, keyframe->fields, true);
    history.position = keyframe->count;
    history.eventsApplied = keyframe->eventsStart;
    while (history.keyframes.back().count > history.position) {
        history.bytesHeld -= keyframeBytes(history.keyframes.back());
        history.keyframes.pop_back();
    }
    scheduleKeyframe(history);
    // Forward to the target, meeting the events on the way but not those at the target.
    while (history.position < target) {
        applyEventsAtPosition(history, machine);
        runLogged<false>(history, machine, 1);
    }
    return from - target;
}

std::uint64_t stepForward(RewindHistory& history, Machine& machine, std::uint64_t count) {
    const std::uint64_t from = history.position;
    const std::uint64_t target = from + std::min(count, history.newest - from);
    while (history.position < target) {
        applyEventsAtPosition(history, machine);
        runLogged<false>(history, machine, 1);
    }
    applyEventsAtPosition(history, machine);
    return target - from;
}

} // namespace tinkerloom::debugger
