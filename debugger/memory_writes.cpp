#include "debugger/memory_writes.hpp"

#include "core/faults.hpp"
#include "core/machine.hpp"

namespace tinkerloom {

std::optional<WrittenBytes> bytesWrittenAt(const Machine& machine) {
    const std::uint16_t word = fetchInstructionWord(machine, machine.PC);
    const PlatformRow& row = platformRow(machine.rules.platform);
    const unsigned top = word >> 12;
    if (top != 0x5 && top != 0xF) {
        return std::nullopt; // the common case, decided without the dispatch's question
    }
    if (!hasInstruction(row, word)) {
        return std::nullopt;
    }
    const unsigned x = (word >> 8) & 0xF;
    const unsigned y = (word >> 4) & 0xF;
    if (top == 0x5) {
        if ((word & 0xF) != 2) {
            return std::nullopt;
        }
        return WrittenBytes{machine.I, (x > y ? x - y : y - x) + 1};
    }
    switch (word & 0xFF) {
    case 0x33:
        return WrittenBytes{machine.I, 3};
    case 0x55:
        return WrittenBytes{machine.I, x + 1};
    default:
        return std::nullopt;
    }
}

} // namespace tinkerloom
