/*
 * Carries out the debugger's commands on a machine: one instruction, over or out of a call, to an
 * address, or on until something stops it. Commands that may take many instructions go through one
 * loop, run, which asks stopBefore ahead of an instruction and runOne to execute it, except that
 * continuing with empty settings hands the whole count to the batch executor. The machine is left
 * where the command stopped, so the next command picks up from there. Each command returns a
 * StopReason with the cause, an address and the number of instructions executed.
 */
#include "debugger/stepping.hpp"

#include "core/execute_batch.hpp"
#include "core/machine.hpp"
#include "debugger/memory_writes.hpp"

#include <algorithm>
#include <bitset>
#include <memory>

namespace tinkerloom {

namespace {

// What ends a command besides the stops of the settings.
struct Goal {
    // An address goal is tested before an instruction runs, a stackDepth goal after one; the field
    // of the other kind stays 0 and is not read.
    enum class Kind : std::uint8_t { none, address, stackDepth } kind = Kind::none;
    std::uint16_t address = 0;
    std::uint8_t stackDepth = 0; // reached after an instruction that leaves SP here
};

// The settings made quick to ask before every instruction: which addresses hold a breakpoint.
struct PreparedStops {
    // Held by reference, so the settings must outlive this; run keeps both only for the length of
    // one command.
    const StopSettings& settings;
    // Null when there are no breakpoints, which reduces the question to a pointer test.
    std::unique_ptr<std::bitset<0x10000>> breakpointAddresses;
};

StopReason stopOf(StopKind kind, std::uint16_t address, std::uint64_t executed = 0) {
    StopReason reason;
    reason.kind = kind;
    reason.address = address;
    reason.executed = executed;
    return reason;
}

PreparedStops prepare(const StopSettings& settings) {
    PreparedStops prepared{settings, nullptr};
    if (!settings.breakpoints.empty()) {
        prepared.breakpointAddresses = std::make_unique<std::bitset<0x10000>>();
        for (const Breakpoint& breakpoint : settings.breakpoints) {
            prepared.breakpointAddresses->set(breakpoint.address);
        }
    }
    return prepared;
}

// The bitset only filters: the list is walked when PC hits a set bit. With several breakpoints at
// one address, the first that has no condition or whose condition holds wins, and index is its
// place in the settings' list.
std::optional<StopReason> breakpointAt(const PreparedStops& stops, const Machine& machine) {
    if (!stops.breakpointAddresses || !stops.breakpointAddresses->test(machine.PC)) {
        return std::nullopt;
    }
    const std::vector<Breakpoint>& breakpoints = stops.settings.breakpoints;
    for (std::size_t k = 0; k < breakpoints.size(); ++k) {
        const Breakpoint& breakpoint = breakpoints[k];
        if (breakpoint.address != machine.PC) {
            continue;
        }
        if (!breakpoint.condition || holds(*breakpoint.condition, machine)) {
            StopReason reason = stopOf(
                breakpoint.condition ? StopKind::condition : StopKind::breakpoint, machine.PC);
            reason.index = k;
            return reason;
        }
    }
    return std::nullopt;
}

// The watched range that the bytes written reach, with the first byte written inside it.
std::optional<StopReason> watchpointWritten(const std::vector<Watchpoint>& watchpoints,
                                            const WrittenBytes& written, std::uint16_t address) {
    // Inclusive, and in 64 bits so the sum can't wrap. Three bytes from 0x300 end at 0x302, so a
    // watch on 0x302 to 0x310 is hit and written becomes 0x302.
    const std::uint64_t last = std::uint64_t{written.first} + written.count - 1;
    for (std::size_t k = 0; k < watchpoints.size(); ++k) {
        const Watchpoint& watch = watchpoints[k];
        if (watch.first <= watch.last && written.first <= watch.last && last >= watch.first) {
            StopReason reason = stopOf(StopKind::watchpoint, address);
            reason.index = k;
            reason.written = std::max(written.first, watch.first);
            return reason;
        }
    }
    return std::nullopt;
}

// The stops before the instruction at PC runs (the command's first instruction skips them).
std::optional<StopReason> stopBefore(const PreparedStops& stops, const Goal& goal,
                                     const Machine& machine) {
    // Ahead of the breakpoints, so arriving at an address that also holds one counts as reached.
    if (goal.kind == Goal::Kind::address && machine.PC == goal.address) {
        return stopOf(StopKind::reached, machine.PC);
    }
    if (auto breakpoint = breakpointAt(stops, machine)) {
        return breakpoint;
    }
    if (stops.settings.faults.empty()) {
        return std::nullopt;
    }
    if (auto fault = faultAt(machine, stops.settings.faults)) {
        StopReason reason = stopOf(StopKind::fault, machine.PC);
        reason.fault = fault;
        return reason;
    }
    return std::nullopt;
}

// Runs the instruction at PC; a watchpoint it wrote into stops the command after it.
std::optional<StopReason> runOne(Machine& machine, const StopSettings& settings) {
    // Taken before execution moves PC: the stop names the instruction that wrote, while the
    // machine already stands after it.
    const std::uint16_t address = machine.PC;
    const std::optional<WrittenBytes> written =
        settings.watchpoints.empty() ? std::nullopt : bytesWrittenAt(machine);
    executeInstruction(machine);
    if (written) {
        return watchpointWritten(settings.watchpoints, *written, address);
    }
    return std::nullopt;
}

StopReason run(Machine& machine, const StopSettings& settings, std::uint64_t limit, Goal goal) {
    const PreparedStops stops = prepare(settings);
    // A limit of 0 still runs one instruction.
    const std::uint64_t allowed = std::max<std::uint64_t>(limit, 1);
    for (std::uint64_t executed = 0;; ++executed) {
        // Without this a command given at a breakpoint would stop there again and never move on.
        if (executed > 0) {
            if (auto stop = stopBefore(stops, goal, machine)) {
                stop->executed = executed;
                return *stop;
            }
            // After stopBefore, so a breakpoint met just as the limit runs out is reported as the
            // breakpoint.
            if (executed == allowed) {
                return stopOf(StopKind::instructionLimit, machine.PC, executed);
            }
        }
        if (auto stop = runOne(machine, settings)) {
            stop->executed = executed + 1;
            return *stop;
        }
        // Stepping over a call at SP 2 goes to 3, deeper for nested calls, and ends when SP is 2
        // again. Tested here, it comes before a breakpoint at the return address.
        if (goal.kind == Goal::Kind::stackDepth && machine.SP == goal.stackDepth) {
            return stopOf(StopKind::reached, machine.PC, executed + 1);
        }
    }
}

} // namespace

// Breakpoints and faults are not consulted; only a watchpoint changes the reason.
StopReason stepInstruction(Machine& machine, const StopSettings& settings) {
    if (auto stop = runOne(machine, settings)) {
        stop->executed = 1;
        return *stop;
    }
    return stopOf(StopKind::reached, machine.PC, 1);
}

StopReason stepOver(Machine& machine, const StopSettings& settings, std::uint64_t limit) {
    // Only words with top digit 2, the calls, need the loop; for others the limit plays no part.
    if ((fetchInstructionWord(machine, machine.PC) >> 12) != 0x2) {
        return stepInstruction(machine, settings);
    }
    return run(machine, settings, limit,
               Goal{.kind = Goal::Kind::stackDepth, .stackDepth = machine.SP});
}

StopReason stepOut(Machine& machine, const StopSettings& settings, std::uint64_t limit) {
    // Nothing runs here, so executed stays 0; it also keeps SP - 1 from wrapping to 255.
    if (machine.SP == 0) {
        return stopOf(StopKind::noCallOpen, machine.PC);
    }
    return run(machine, settings, limit,
               Goal{.kind = Goal::Kind::stackDepth,
                    .stackDepth = static_cast<std::uint8_t>(machine.SP - 1)});
}

// If PC is already at the address, the first instruction runs anyway and the command ends when PC
// comes back.
StopReason runTo(Machine& machine, std::uint16_t address, const StopSettings& settings,
                 std::uint64_t limit) {
    return run(machine, settings, limit, Goal{.kind = Goal::Kind::address, .address = address});
}

StopReason continueRunning(Machine& machine, const StopSettings& settings, std::uint64_t limit) {
    if (settings.empty()) {
        const std::uint64_t allowed = std::max<std::uint64_t>(limit, 1);
        const BatchResult batch = executeInstructions(machine, allowed, false);
        return stopOf(StopKind::instructionLimit, machine.PC, batch.executed);
    }
    return run(machine, settings, limit, Goal{});
}

} // namespace tinkerloom
