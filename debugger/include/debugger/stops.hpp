// Where the debugger stops a running program, and why it stopped: breakpoints on an address
// (with an optional condition), watchpoints on a range of memory, and the faults of
// core/faults.hpp, each on or off. Plain records; the stepping of debugger/stepping.hpp reads
// them and answers with a StopReason.
#pragma once

#include "core/faults.hpp"
#include "debugger/condition.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tinkerloom {

// Stops before the instruction at `address` runs, when the condition holds there (always
// without one).
struct Breakpoint {
    std::uint16_t address = 0;
    std::optional<Condition> condition;
};

// Stops after an instruction that wrote any byte from `first` to `last` (both included), whether
// or not the value changed. With `last` before `first` it watches nothing.
struct Watchpoint {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

struct StopSettings {
    std::vector<Breakpoint> breakpoints;
    std::vector<Watchpoint> watchpoints;
    FaultSet faults; // stops before an instruction that would meet one of them

    bool empty() const { return breakpoints.empty() && watchpoints.empty() && faults.empty(); }
};

enum class StopKind : std::uint8_t {
    reached,          // what was asked for: one step done, the call returned, the address reached
    breakpoint,       // before a breakpoint's address, which has no condition
    condition,        // before a breakpoint's address, where its condition held
    watchpoint,       // after an instruction that wrote into a watched range
    fault,            // before an instruction that would meet a fault stopped at
    instructionLimit, // the count allowed ran out first
    noCallOpen,       // step out with no call to return from: nothing ran
};

struct StopReason {
    StopKind kind = StopKind::reached;
    std::uint64_t executed = 0; // instructions run by the command
    // The breakpoint's address; for a watchpoint the instruction that wrote (PC is past it);
    // for a fault the instruction that would meet it; otherwise PC at the stop.
    std::uint16_t address = 0;
    std::size_t index = 0;     // the breakpoint or watchpoint in StopSettings
    std::uint32_t written = 0; // for a watchpoint: the first byte written inside its range
    std::optional<FaultReport> fault;

    friend bool operator==(const StopReason&, const StopReason&) = default;
};

// One line, as a debugger window shows it:
//   "reached 0x240"                        "breakpoint at 0x234"
//   "condition V3 == 0x10 at 0x234"        "watchpoint 0x300 to 0x30F: 0x302 written at 0x246"
//   "fault stack-overflow at 0x2A4: 0x2300" (describeFault's text after "fault ")
//   "instruction limit after 100000 instructions at 0x226"   "no call to step out of at 0x200"
// `settings` are those the stop came from (for the condition's text and the range).
std::string describeStop(const StopReason& reason, const StopSettings& settings);

} // namespace tinkerloom
