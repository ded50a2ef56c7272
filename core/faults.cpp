#include "core/faults.hpp"

#include "core/machine.hpp"

#include <array>
#include <bit>
#include <cstdio>

namespace tinkerloom {

namespace {

// The bytes an instruction reaches through I, the first of them and how many.
struct Reach {
    MemoryAccess access = MemoryAccess::read;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// What the instructions that load or store through I reach (a draw's sprite is apart, in
// spriteBytes): FX33, FX55, FX65 everywhere, 5XY2 and 5XY3 and F002 where the platform has
// them, MEGA-CHIP's 02NN in mega mode.
std::optional<Reach> dataReach(const Machine& machine, const PlatformRow& row, std::uint16_t word) {
    const unsigned x = (word >> 8) & 0xF;
    const unsigned y = (word >> 4) & 0xF;
    const unsigned n = word & 0xF;
    const std::uint32_t index = machine.I;
    switch (word >> 12) {
    case 0x0:
        if (row.instructions.megaChip && machine.megaMode && x == 2 && word != 0x0230) {
            return Reach{MemoryAccess::read, index, 4 * ((word & 0xFFu) + 1)};
        }
        return std::nullopt;
    case 0x5:
        if (row.instructions.registerRanges && (n == 2 || n == 3)) {
            const unsigned count = (x > y ? x - y : y - x) + 1;
            return Reach{n == 2 ? MemoryAccess::write : MemoryAccess::read, index, count};
        }
        return std::nullopt;
    case 0xF:
        switch (word & 0xFF) {
        case 0x33:
            return Reach{MemoryAccess::write, index, 3};
        case 0x55:
            return Reach{MemoryAccess::write, index, x + 1};
        case 0x65:
            return Reach{MemoryAccess::read, index, x + 1};
        case 0x02:
            if (row.instructions.audioPattern && x == 0) {
                return Reach{MemoryAccess::read, index, 16};
            }
            return std::nullopt;
        default:
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

// The sprite bytes a DXYN reads from I, as the draw handlers of the rules read them: in mega
// mode width times height, else N rows (16 for N = 0, of two bytes where the sprite is 16
// wide) for each selected plane.
std::uint32_t spriteBytes(const Machine& machine, const PlatformRow& row, std::uint16_t word) {
    if (row.instructions.megaChip && machine.megaMode) {
        return std::uint32_t{machine.spriteWidth} * machine.spriteHeight;
    }
    const unsigned n = word & 0xF;
    if (n == 0 && row.instructions.zeroRowSpriteDrawsNothing) {
        return 0;
    }
    const bool planes = row.drawingPlanes > 1;
    const unsigned rows = n == 0 ? 16 : n;
    const unsigned perPlane = n == 0 && (planes || machine.extendedMode) ? 2 * rows : rows;
    const unsigned planeCount = planes ? static_cast<unsigned>(std::popcount(
                                             machine.planeMask & ((1u << maxDrawingPlanes) - 1)))
                                       : 1;
    return perPlane * planeCount;
}

// A report when `count` bytes from `first` do not all lie below the platform's size.
std::optional<FaultReport> pastTheEnd(Fault fault, const Reach& reach, const PlatformRow& row,
                                      std::uint16_t address, std::uint16_t word) {
    const std::uint64_t end = std::uint64_t{reach.first} + reach.count;
    if (reach.count == 0 || end <= row.addressableBytes) {
        return std::nullopt;
    }
    return FaultReport{fault,
                       address,
                       word,
                       reach.access,
                       reach.first,
                       static_cast<std::uint32_t>(end - 1),
                       row.addressableBytes};
}

// The word at PC is read from PC and PC + 1, which wraps to 0 at 0xFFFF.
std::optional<FaultReport> fetchPastTheEnd(const PlatformRow& row, std::uint16_t address,
                                           std::uint16_t word) {
    const std::uint32_t second = address + 1u;
    const bool past =
        address >= row.addressableBytes || (second <= 0xFFFF && second >= row.addressableBytes);
    if (!past) {
        return std::nullopt;
    }
    return FaultReport{Fault::memory,       address, word,
                       MemoryAccess::fetch, address, second & 0xFFFFu,
                       row.addressableBytes};
}

// Where the jumps go: 1NNN to NNN, BNNN to NNN + V0 or BXNN to XNN + VX.
bool jumpsToItself(const Machine& machine, std::uint16_t address, std::uint16_t word) {
    const unsigned top = word >> 12;
    if (top == 0x1) {
        return (word & 0xFFF) == address;
    }
    if (top == 0xB) {
        const unsigned offset =
            machine.rules.quirks.jumpWithVx ? machine.V[(word >> 8) & 0xF] : machine.V[0];
        return static_cast<std::uint16_t>((word & 0xFFF) + offset) == address;
    }
    return false;
}

// 00FD ends the program where the platform's 00NN has it (MEGA-CHIP's has not).
bool endsTheProgram(const PlatformRow& row, std::uint16_t word) {
    return word == 0x00FD && row.instructions.extendedMode && !row.instructions.megaChip;
}

} // namespace

std::optional<FaultReport> faultAt(const Machine& machine, FaultSet watched) {
    if (watched.empty()) {
        return std::nullopt;
    }
    const PlatformRow& row = platformRow(machine.rules.platform);
    const std::uint16_t address = machine.PC;
    const std::uint16_t word = fetchInstructionWord(machine, address);
    const FaultReport plain{.fault = Fault::unknownInstruction, .address = address, .word = word};
    const auto report = [&plain](Fault fault) {
        FaultReport found = plain;
        found.fault = fault;
        return found;
    };
    if (watched.contains(Fault::memory)) {
        if (auto fetch = fetchPastTheEnd(row, address, word)) {
            return fetch;
        }
    }
    if (!hasInstruction(row, word)) {
        return watched.contains(Fault::unknownInstruction) ? std::optional(plain) : std::nullopt;
    }
    if (watched.contains(Fault::stackOverflow) && (word >> 12) == 0x2 && machine.SP >= 15) {
        return report(Fault::stackOverflow);
    }
    if (watched.contains(Fault::stackUnderflow) && word == 0x00EE && machine.SP == 0) {
        return report(Fault::stackUnderflow);
    }
    if (watched.contains(Fault::end) &&
        (jumpsToItself(machine, address, word) || endsTheProgram(row, word))) {
        return report(Fault::end);
    }
    if (watched.contains(Fault::memory)) {
        if (const std::optional<Reach> reach = dataReach(machine, row, word)) {
            if (auto past = pastTheEnd(Fault::memory, *reach, row, address, word)) {
                return past;
            }
        }
    }
    if (watched.contains(Fault::drawPastEnd) && (word >> 12) == 0xD) {
        const Reach sprite{MemoryAccess::read, machine.I, spriteBytes(machine, row, word)};
        return pastTheEnd(Fault::drawPastEnd, sprite, row, address, word);
    }
    return std::nullopt;
}

namespace {

constexpr std::array<std::string_view, faultCount> faultNames{
    "unknown-instruction", "stack-overflow", "stack-underflow", "end", "memory", "draw-past-end",
};

const char* accessVerb(MemoryAccess access) {
    switch (access) {
    case MemoryAccess::fetch:
        return "fetches";
    case MemoryAccess::read:
        return "reads";
    case MemoryAccess::write:
        return "writes";
    }
    return "reads";
}

} // namespace

std::string_view faultName(Fault fault) {
    return faultNames[static_cast<std::size_t>(fault)];
}

std::optional<Fault> faultFromName(std::string_view name) {
    for (unsigned k = 0; k < faultCount; ++k) {
        if (faultNames[k] == name) {
            return static_cast<Fault>(k);
        }
    }
    return std::nullopt;
}

std::string describeFault(const FaultReport& report) {
    char line[160];
    std::snprintf(line, sizeof line, "%s at 0x%03X: 0x%04X",
                  std::string(faultName(report.fault)).c_str(), unsigned{report.address},
                  unsigned{report.word});
    std::string text = line;
    if (report.fault == Fault::memory || report.fault == Fault::drawPastEnd) {
        std::snprintf(line, sizeof line,
                      " %s 0x%03X to 0x%03X, past the 0x%X bytes of the platform",
                      accessVerb(report.access), unsigned{report.firstByte},
                      unsigned{report.lastByte}, unsigned{report.platformBytes});
        text += line;
    }
    return text;
}

} // namespace tinkerloom
