// Exact rewind: a history of the instructions a machine ran, from which it steps back any
// number of instructions and forward again to the same bytes, timer passes, keys, random
// numbers (CXNN) and rule changes included.
//
// The core is deterministic: an instruction's effect follows from the machine's state alone.
// What comes from outside (a timer pass, a key going down or up, new rules or rates, a frame
// presented) is an event, which the history keeps as the state it left behind, at the count of
// instructions after which it took effect; a replay restores that state at the same count.
// Events must therefore be applied between instructions by the code that runs them (a timer
// thread hands its passes over rather than counting the timers down in the middle of a batch).
//
// Memory (32 MiB) is never copied whole. Keyframes hold every other field that holds state
// (the display's 48 KiB included, about 50 KiB in all); between them an undo log keeps the
// bytes each memory-writing instruction (FX33, FX55, XO-CHIP's 5XY2) was about to overwrite.
// Stepping back undoes memory down to the nearest keyframe at or before the target, restores
// the keyframe and replays to the target. A keyframe is taken every `keyframeInstructions`
// instructions, or sooner after many events or memory writes; the oldest keyframes, with the
// undo log and events before the next one, are dropped while the whole exceeds `budgetBytes`.
//
// The events of every frame (a timer pass, a frame clock step) are kept smaller than others: a
// timer pass by its place alone, a frame step by the clocks and image notes it leaves.
//
// A position of the history is "just after instruction P, before the events that took effect
// at P". Stepping back lands there; stepping forward applies the recorded events up to and
// including those at its last count, so that back K and forward K give the state as it was.
#pragma once

#include "core/execute_batch.hpp"
#include "core/machine.hpp"
#include "core/rule_set.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace tinkerloom {

struct Machine;

namespace debugger {

// Every field that holds state but memory, as bytes in the order of machineFields; with
// `withDisplay` false the display memory is left out (no event changes it).
std::vector<std::uint8_t> captureStateFields(const Machine& machine, bool withDisplay);
// Puts fields captured by captureStateFields back: applyRuleSet with the captured rules first
// when they differ from those in force, then every captured field as it was.
void restoreStateFields(Machine& machine, const std::vector<std::uint8_t>& captured,
                        bool withDisplay);

// At most 64 MiB: at the default rate of 600 instructions per second that is minutes of
// history; see bench/debugger for what it holds at the fastest rate.
inline constexpr std::size_t defaultHistoryBudget = std::size_t{64} << 20;
inline constexpr std::uint64_t defaultKeyframeInstructions = 65536;

// The bytes an instruction was about to overwrite.
struct MemoryUndo {
    std::uint32_t address = 0;
    std::uint8_t length = 0;
    std::array<std::uint8_t, 16> bytes{};
};

struct Keyframe {
    std::uint64_t count = 0;       // instructions run before it
    std::uint64_t undoStart = 0;   // the first undo entry after it, counted from the start
    std::uint64_t eventsStart = 0; // the first event at or after `count`, from the start
    std::vector<std::uint8_t> fields;
};

enum class EventKind : std::uint8_t {
    timerPass, // countTimersDown, which a replay runs again
    frameStep, // the frame clock's step: it sets the clocks, and presenting catches up the image
    state,     // anything else: keys, rules, rates, a register changed by hand
};

// The clock fields and the image notes, all that a frame clock step changes in the machine.
struct FrameStepFields {
    std::array<std::int64_t, 7> clocks{}; // the clocks section, in the record's order
    std::array<std::uint32_t, imageBandCount> staleImageGroups{};
};

struct HistoryEvent {
    std::uint64_t count = 0; // took effect after this many instructions
    EventKind kind = EventKind::state;
    FrameStepFields frame;            // for frameStep
    std::vector<std::uint8_t> fields; // for state: the state it left, display memory aside
};

struct RewindHistory {
    std::size_t budgetBytes = defaultHistoryBudget;
    std::uint64_t keyframeInstructions = defaultKeyframeInstructions;

    std::uint64_t position = 0; // instructions run since the history began
    std::uint64_t newest = 0;   // the furthest position recorded
    std::deque<Keyframe> keyframes;
    std::deque<MemoryUndo> undo;
    std::uint64_t undoDropped = 0; // undo entries dropped from the front
    std::deque<HistoryEvent> events;
    std::uint64_t eventsDropped = 0; // events dropped from the front
    // Events (counted from the start) applied to the machine: those after it are a recorded
    // future that stepping forward meets again.
    std::uint64_t eventsApplied = 0;
    std::uint64_t nextKeyframeAt = 0;
    std::size_t bytesHeld = 0; // keyframes, undo entries and events
};

// A history of `machine` as it stands, position 0: the first keyframe.
RewindHistory beginHistory(const Machine& machine, std::size_t budgetBytes = defaultHistoryBudget,
                           std::uint64_t keyframeInstructions = defaultKeyframeInstructions);

// Whether the instruction word may write memory, and where: [address, address + length).
// Rules aside: undoing bytes an instruction did not write changes nothing.
struct MemoryWrite {
    bool writes = false;
    std::uint8_t length = 0;
};
MemoryWrite memoryWriteOf(std::uint16_t word);

struct RecordedBatch {
    std::uint64_t executed = 0;
    IdleState stop = IdleState::running; // as executeInstructions' idle stops
};

// Runs up to `count` instructions as executeInstructions does (the idle stops included with
// `stopWhenIdle`), recording them. A recorded future (after stepping back) is dropped first:
// the run makes a new one.
RecordedBatch runRecorded(RewindHistory& history, Machine& machine, std::uint64_t count,
                          bool stopWhenIdle);

// An event has just taken effect on `machine`, at the history's position: any change from
// outside, kept as the state it left. A recorded future is dropped first.
void recordEvent(RewindHistory& history, const Machine& machine);
// The same for the two events of every frame, kept smaller: a pass of the timers
// (countTimersDown) and a step of the frame clock (runFrameClock).
void recordTimerPass(RewindHistory& history);
void recordFrameStep(RewindHistory& history, const Machine& machine);

// The earliest position that stepping back can reach.
std::uint64_t oldestPosition(const RewindHistory& history);
// The furthest position that stepping forward can reach: the last recorded instruction.
std::uint64_t newestPosition(const RewindHistory& history);

// Steps back `count` instructions; the number stepped back, which is smaller only when the
// history does not reach that far (it then stops at oldestPosition).
std::uint64_t stepBack(RewindHistory& history, Machine& machine, std::uint64_t count);
// Steps forward `count` recorded instructions, meeting the recorded events; the number
// stepped, smaller only at newestPosition.
std::uint64_t stepForward(RewindHistory& history, Machine& machine, std::uint64_t count);

} // namespace debugger
} // namespace tinkerloom
