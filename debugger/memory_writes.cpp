/*
 * Decodes the word at PC without running it and turns it into a range starting at I, whose length
 * comes from the register digits for 5XY2 and FX55 and is fixed for FX33.
 */
#include "debugger/memory_writes.hpp"

#include "core/machine.hpp"

namespace tinkerloom {

// FX33 and FX55 belong to every rule set; 5XY2 only to those with register ranges.
std::optional<WrittenBytes> bytesWrittenAt(const Machine& machine) {
    const std::uint16_t word = fetchInstructionWord(machine, machine.PC);
    const unsigned x = (word >> 8) & 0xF;
    switch (word >> 12) {
    case 0x5: {
        const unsigned y = (word >> 4) & 0xF;
        if ((word & 0xF) != 2 || !platformRow(machine.rules.platform).instructions.registerRanges) {
            return std::nullopt;
        }
        // Both ends count, hence the 1: 5252 and 5522 each give 4 bytes.
        return WrittenBytes{machine.I, (x > y ? x - y : y - x) + 1};
    }
    case 0xF:
        switch (word & 0xFF) {
        case 0x33:
            return WrittenBytes{machine.I, 3};
        case 0x55:
            return WrittenBytes{machine.I, x + 1};
        default:
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

} // namespace tinkerloom
