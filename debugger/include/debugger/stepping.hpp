// Running a program under the debugger: one instruction, over a call, out of a call, to an
// address, or on until a stop. Each runs instructions one at a time by executeInstruction, as
// the plain run does, and answers why it stopped (debugger/stops.hpp).
//
// The contract every command keeps:
// - The first instruction always runs: a breakpoint or a fault stop at PC when the command
//   starts is the one the machine stopped at last, and going on means passing it.
// - Before each later instruction, in this order: the address asked for (runTo) is reached; a
//   breakpoint at PC whose condition holds (the first in the list); a fault stopped at. None of
//   these runs the instruction. After each instruction: a watched range written into, then the
//   end of the call (stepOver, stepOut).
// - At most `limit` instructions run (at least 1 for a limit of 0); when they ran out first the
//   answer is instructionLimit. A program waiting for a key (FX0A), or a draw waiting for the
//   display interrupt, runs the same instruction again and again until then. stepInstruction
//   runs one and looks at nothing before the next.
// - Nothing else changes: timer passes, display interrupts, keys and frames are the caller's
//   business, between commands. Given the same machine and settings a command does the same.
// With no stops set and nothing to reach, continueRunning runs the plain batch of
// core/execute_batch.hpp, at its speed.
#pragma once

#include "debugger/stops.hpp"

#include <cstdint>

namespace tinkerloom {

struct Machine;

// Exactly one instruction; reached, or watchpoint when it wrote into a watched range.
StopReason stepInstruction(Machine& machine, const StopSettings& settings);

// A call (2NNN) runs until it has returned (the return stack as deep as before it); any other
// instruction is one step.
StopReason stepOver(Machine& machine, const StopSettings& settings, std::uint64_t limit);

// Runs until the current call returns (the return stack one shallower than now); with none open
// (SP 0) nothing runs and the answer is noCallOpen.
StopReason stepOut(Machine& machine, const StopSettings& settings, std::uint64_t limit);

// Runs until PC is `address`, before the instruction there (after at least one instruction).
StopReason runTo(Machine& machine, std::uint16_t address, const StopSettings& settings,
                 std::uint64_t limit);

// Runs until a stop of `settings`, or the limit.
StopReason continueRunning(Machine& machine, const StopSettings& settings, std::uint64_t limit);

} // namespace tinkerloom
