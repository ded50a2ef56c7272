/*
 * Picks the handler for a 00NN opcode from its low byte, with one decoder for each family of
 * platforms. The SUPER-CHIP decoders form a chain: 1.1 tries its scrolls, then hands over to 1.0,
 * which hands over to CHIP-8, where an unknown byte ends without effect. XO-CHIP stands outside
 * the chain because it clears and scrolls by planes and clears on a mode change.
 */
#include "core/display_engine.hpp"
#include "core/instructions.hpp"
#include "quirk_instructions.hpp"

namespace tinkerloom {

// Each platform's 00NN: what it does not know does nothing, as everywhere.

void decodeZeroZeroChip8(Machine& machine) {
    // This is the end of the chain, so a case added here also reaches both SUPER-CHIP decoders.
    switch (opcodeNN(machine)) {
    case 0xE0:
        clearDisplay(machine);
        break;
    case 0xEE:
        returnFromSubroutine(machine);
        break;
    default:
        break;
    }
}

void decodeZeroZeroSuperChip10(Machine& machine) {
    switch (opcodeNN(machine)) {
    case 0xFD:
        haltProgram(machine);
        break;
    case 0xFE:
        leaveExtendedMode(machine);
        break;
    case 0xFF:
        enterExtendedMode(machine);
        break;
    default:
        decodeZeroZeroChip8(machine);
        break;
    }
}

void decodeZeroZeroSuperChip11(Machine& machine) {
    const unsigned lowByte = opcodeNN(machine);
    // The mask takes 0xC0 to 0xCF together, whatever the last digit.
    if ((lowByte & 0xF0) == 0xC0) {
        scrollDown(machine);
    } else if (lowByte == 0xFB) {
        scrollRight(machine);
    } else if (lowByte == 0xFC) {
        scrollLeft(machine);
    } else {
        decodeZeroZeroSuperChip10(machine);
    }
}

void decodeZeroZeroXoChip(Machine& machine) {
    const unsigned lowByte = opcodeNN(machine);
    // The ranges are settled first, by high digit, and return; 0xE0 and 0xFB, for example, match
    // neither and go on to the exact comparison below.
    switch (lowByte & 0xF0) {
    case 0xC0:
        scrollPlanesDown(machine);
        return;
    case 0xD0:
        scrollPlanesUp(machine);
        return;
    default:
        break;
    }
    switch (lowByte) {
    case 0xE0:
        clearPlanes(machine);
        break;
    case 0xEE:
        returnFromSubroutine(machine);
        break;
    case 0xFB:
        scrollPlanesRight(machine);
        break;
    case 0xFC:
        scrollPlanesLeft(machine);
        break;
    case 0xFD:
        haltProgram(machine);
        break;
    case 0xFE:
        leaveExtendedModeClearing(machine);
        break;
    case 0xFF:
        enterExtendedModeClearing(machine);
        break;
    default:
        break;
    }
}

} // namespace tinkerloom
