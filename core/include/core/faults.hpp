// The faults a program can run into: an instruction the rule set in force does not have, a call
// with the return stack full, a return with it empty, a jump to itself (where a program ends),
// and an access past the memory its platform has. The machine goes on through each as it
// always has (an unknown instruction does nothing, the stack wraps, memory past the platform's
// is Tinkerloom's own); what wants to stop at one asks faultAt before each instruction, or runs
// the watched batch (core/watched_batch.hpp), and nothing is asked, or costs anything, while no
// stop is wanted.
#pragma once

#include "core/platforms.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tinkerloom {

struct Machine;

enum class Fault : std::uint8_t {
    unknownInstruction, // the rule set in force does not have the instruction
    stackOverflow,      // 2NNN with 15 calls open
    stackUnderflow,     // 00EE with none open
    end,                // 1NNN or BNNN to its own address, or 00FD where it ends the program
    memory,             // a fetch, read or write past the platform's addressableBytes
    drawPastEnd,        // DXYN whose sprite bytes run past the platform's addressableBytes
};

inline constexpr unsigned faultCount = 6;

// Some faults, one bit each by Fault's value.
struct FaultSet {
    std::uint8_t bits = 0;

    static constexpr FaultSet all() { return FaultSet{(1u << faultCount) - 1}; }
    constexpr bool contains(Fault fault) const {
        return (bits >> static_cast<unsigned>(fault) & 1u) != 0;
    }
    constexpr void add(Fault fault) {
        bits = static_cast<std::uint8_t>(bits | 1u << static_cast<unsigned>(fault));
    }
    constexpr bool empty() const { return bits == 0; }
    friend bool operator==(const FaultSet&, const FaultSet&) = default;
};

enum class MemoryAccess : std::uint8_t { fetch, read, write };

struct FaultReport {
    Fault fault = Fault::unknownInstruction;
    std::uint16_t address = 0; // of the instruction
    std::uint16_t word = 0;    // its first word
    // For memory and drawPastEnd: the bytes the instruction would reach, the first and the
    // last, how it reaches them, and how many the platform has.
    MemoryAccess access = MemoryAccess::read;
    std::uint32_t firstByte = 0;
    std::uint32_t lastByte = 0;
    std::uint32_t platformBytes = 0;

    friend bool operator==(const FaultReport&, const FaultReport&) = default;
};

// The first of the `watched` faults that the instruction at PC meets if it runs now, by the
// rules in force (machine.rules); nothing when it meets none of them. The machine is only
// read. A fetch past the platform's memory comes before what the instruction itself does.
std::optional<FaultReport> faultAt(const Machine& machine, FaultSet watched);

// Whether the row's dispatch has the instruction whose first word is `word`; what it has not,
// it passes over doing nothing. A 5XYN, 9XYN, 8XYN, EXNN or FXNN the platform does not list
// is unknown, even where the handler would take it for a listed one (5121 as 5120).
bool hasInstruction(const PlatformRow& row, std::uint16_t word);

// "unknown-instruction", "stack-overflow", "stack-underflow", "end", "memory",
// "draw-past-end": the names by which the runner's --stop-on takes them.
std::string_view faultName(Fault fault);
std::optional<Fault> faultFromName(std::string_view name);

// One line, without its newline: "unknown-instruction at 0x2A4: 0x5121", and for memory and
// draw-past-end what was reached: "memory at 0x206: 0xF255 writes 0xFFE to 0x1000, past the
// 0x1000 bytes of the platform".
std::string describeFault(const FaultReport& report);

} // namespace tinkerloom
