// The memory an instruction writes, told from the instruction before it runs: FX33 writes 3
// bytes from I, FX55 X + 1, and XO-CHIP's 5XY2 the registers VX to VY in either order. Nothing
// else writes memory (a draw, MEGA-CHIP's palette load and F002 only read it). Watchpoints
// use this rather than comparing their ranges before and after each instruction: it costs a
// look at the word whatever the ranges' size. In bench/debugger (BM_WatchByInstructionKind
// against BM_WatchByComparingTheRange, in one run) it ran within about 15 % of comparing a range
// of 16 to 256 bytes, either way over runs, and 14 times as fast as comparing 4 KiB.
#pragma once

#include "core/platforms.hpp"

#include <cstdint>
#include <optional>

namespace tinkerloom {

struct Machine;

struct WrittenBytes {
    std::uint32_t first = 0;
    std::uint32_t count = 0;

    friend bool operator==(const WrittenBytes&, const WrittenBytes&) = default;
};

// What the instruction at PC writes if it runs now, by the rules in force; nothing when it
// writes no memory (or the rule set does not have it).
std::optional<WrittenBytes> bytesWrittenAt(const Machine& machine);

} // namespace tinkerloom
