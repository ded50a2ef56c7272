// Runs of lines: a whole program image, and the lines around an address of a machine.
#include "core/machine.hpp"
#include "debugger/disassembly.hpp"

#include <algorithm>
#include <cstdio>

namespace tinkerloom {

namespace {

// How much of the machine's memory PC can reach.
constexpr std::uint32_t instructionSpace = 0x10000;

// The longest line, which the lines before an address are laid from far enough back to fill.
constexpr std::uint32_t longestLine = 4;

} // namespace

std::vector<DisassembledLine> disassembleProgram(std::span<const std::uint8_t> program,
                                                 const RuleSet& rules) {
    std::vector<DisassembledLine> lines;
    for (std::uint32_t offset = 0; offset < program.size();) {
        lines.push_back(disassembleAt(program, programStart, programStart + offset, rules));
        offset += lines.back().size;
    }
    return lines;
}

std::string listingText(const std::vector<DisassembledLine>& lines) {
    std::string text;
    for (const DisassembledLine& line : lines) {
        text += line.text;
        text += '\n';
    }
    return text;
}

std::vector<DisassembledLine> linesAround(const Machine& machine, std::uint16_t center,
                                          unsigned before, unsigned after) {
    const std::span<const std::uint8_t> memory(machine.memory.data(), instructionSpace);
    const RuleSet& rules = machine.rules;
    std::vector<DisassembledLine> lines;
    // Laid from an even distance before `center`, so that only a four-byte line can cover it.
    std::uint32_t address = center - static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                         center & ~1u, std::uint64_t{longestLine} * before));
    while (address < center) {
        DisassembledLine line = disassembleAt(memory, 0, address, rules);
        if (address + line.size > center) {
            line = DisassembledLine{address, center - address, ""};
            char text[16];
            std::snprintf(
                text, sizeof text, ".word 0x%04X",
                unsigned{fetchInstructionWord(machine, static_cast<std::uint16_t>(address))});
            line.text = text;
        }
        address += line.size;
        lines.push_back(std::move(line));
    }
    if (lines.size() > before) {
        lines.erase(lines.begin(), lines.end() - before);
    }
    address = center;
    for (unsigned k = 0; k <= after && address < instructionSpace; ++k) {
        lines.push_back(disassembleAt(memory, 0, address, rules));
        address += lines.back().size;
    }
    return lines;
}

} // namespace tinkerloom
