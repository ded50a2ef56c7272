// Which words each platform's dispatch knows, as applyRuleSet fills the tables from its row: the
// default tables for a MEGA-CHIP row, the original interpreter's plus the row's additions for
// the others.
#include "core/faults.hpp"

namespace tinkerloom {

namespace {

// 0NNN with MEGA-CHIP: 0230, 01NN to 04NN (which do nothing outside mega mode but are the
// platform's), and the 00NN of decodeZeroZero.
bool hasMegaZeroGroup(std::uint16_t word) {
    const unsigned group = (word >> 8) & 0xF;
    const unsigned low = word & 0xFF;
    if (word == 0x0230 || (group >= 1 && group <= 4)) {
        return true;
    }
    if (group != 0) {
        return false;
    }
    return low == 0x10 || low == 0x11 || (low & 0xF0) == 0xC0 || low == 0xE0 || low == 0xEE ||
           low == 0xFB || low == 0xFC || low == 0xFE || low == 0xFF;
}

// 00NN without MEGA-CHIP; the rest of 0NNN (the original's machine-code calls) is unknown.
bool hasZeroGroup(const PlatformRow& row, std::uint16_t word) {
    if ((word & 0xF00) != 0) {
        return false;
    }
    const InstructionSet& set = row.instructions;
    const unsigned low = word & 0xFF;
    if (low == 0xE0 || low == 0xEE) {
        return true;
    }
    if (low == 0xFD || low == 0xFE || low == 0xFF) {
        return set.extendedMode;
    }
    if ((low & 0xF0) == 0xC0 || low == 0xFB || low == 0xFC) {
        return set.scrolls;
    }
    if ((low & 0xF0) == 0xD0) {
        return row.drawingPlanes > 1;
    }
    return false;
}

bool hasFGroup(const PlatformRow& row, std::uint16_t word) {
    const InstructionSet& set = row.instructions;
    const bool firstRegister = (word & 0xF00) == 0; // F000 and F002 take no register
    switch (word & 0xFF) {
    case 0x07:
    case 0x0A:
    case 0x15:
    case 0x18:
    case 0x1E:
    case 0x29:
    case 0x33:
    case 0x55:
    case 0x65:
        return true;
    case 0x30:
        return set.bigFont;
    case 0x75:
    case 0x85:
        return set.flagRegisters != 0;
    case 0x00:
        return set.longIndexLoad && firstRegister;
    case 0x01:
        return row.drawingPlanes > 1;
    case 0x02:
        return set.audioPattern && firstRegister;
    case 0x3A:
        return set.audioPattern;
    default:
        return false;
    }
}

} // namespace

bool hasInstruction(const PlatformRow& row, std::uint16_t word) {
    const unsigned n = word & 0xF;
    switch (word >> 12) {
    case 0x0:
        return row.instructions.megaChip ? hasMegaZeroGroup(word) : hasZeroGroup(row, word);
    case 0x5:
        return n == 0 || (row.instructions.registerRanges && (n == 2 || n == 3));
    case 0x8:
        return n <= 7 || n == 0xE;
    case 0x9:
        return n == 0;
    case 0xE:
        return (word & 0xFF) == 0x9E || (word & 0xFF) == 0xA1;
    case 0xF:
        return hasFGroup(row, word);
    default:
        return true;
    }
}

} // namespace tinkerloom
