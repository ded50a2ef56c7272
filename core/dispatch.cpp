/*
 * Decodes an opcode through tables of handlers. The main table is indexed by the top nibble; its
 * entries for 0, 8 and F are group handlers that look up a second table by X, by N and by the low
 * byte, and 00NN goes one step further into a switch. Handlers take their operands from
 * machine.opcode, so it must be set before the main table is called.
 */
#include "core/display_engine.hpp"
#include "core/instructions.hpp"

namespace tinkerloom {

// Does nothing, and as PC already points past the instruction when a handler is called, an unknown
// opcode is just stepped over.
void ignoreInstruction(Machine&) {}

// Overwrites all four tables whole, so rule-specific handlers must be put in after this call, not
// before.
void fillDispatchTables(Machine& machine) {
    machine.mainTable = {
        dispatchZeroGroup,       // 0NNN
        jumpToAddress,           // 1NNN
        callSubroutine,          // 2NNN
        skipIfEqualImmediate,    // 3XNN
        skipIfNotEqualImmediate, // 4XNN
        skipIfEqualRegister,     // 5XYN
        loadImmediate,           // 6XNN
        addImmediate,            // 7XNN
        dispatchEightGroup,      // 8XYN
        skipIfNotEqualRegister,  // 9XYN
        loadIndex,               // ANNN
        jumpWithOffset,          // BNNN
        loadRandom,              // CXNN
        dispatchDraw,            // DXYN
        skipOnKey,               // EXNN
        dispatchFGroup,          // FXNN
    };

    // Filling every slot first means that an opcode without a handler of its own still finds
    // something to call.
    machine.zeroGroupTable.fill(ignoreInstruction);
    machine.eightGroupTable.fill(ignoreInstruction);
    machine.fGroupTable.fill(ignoreInstruction);

    machine.zeroGroupTable[0x0] = decodeZeroZero;
    machine.zeroGroupTable[0x1] = loadLongIndex;
    machine.zeroGroupTable[0x2] = loadPalette;
    machine.zeroGroupTable[0x3] = setSpriteWidth;
    machine.zeroGroupTable[0x4] = setSpriteHeight;

    machine.eightGroupTable[0x0] = copyRegister;
    machine.eightGroupTable[0x1] = orRegister;
    machine.eightGroupTable[0x2] = andRegister;
    machine.eightGroupTable[0x3] = xorRegister;
    machine.eightGroupTable[0x4] = addRegister;
    machine.eightGroupTable[0x5] = subtractRegister;
    machine.eightGroupTable[0x6] = shiftRight;
    machine.eightGroupTable[0x7] = subtractReversedRegister;
    machine.eightGroupTable[0xE] = shiftLeft;

    machine.fGroupTable[0x07] = readDelayTimer;
    machine.fGroupTable[0x0A] = waitForKey;
    machine.fGroupTable[0x15] = setDelayTimer;
    machine.fGroupTable[0x18] = setSoundTimer;
    machine.fGroupTable[0x1E] = addToIndex;
    machine.fGroupTable[0x29] = pointToSmallGlyph;
    machine.fGroupTable[0x30] = pointToBigGlyph;
    machine.fGroupTable[0x33] = storeDecimalDigits;
    machine.fGroupTable[0x55] = storeRegisters;
    machine.fGroupTable[0x65] = loadRegisters;
    machine.fGroupTable[0x75] = saveFlags;
    machine.fGroupTable[0x85] = restoreFlags;
}

// The second table is indexed by X, so 0312 goes to slot 3, setSpriteWidth, while 00E0 goes to
// slot 0 and on to decodeZeroZero.
void dispatchZeroGroup(Machine& machine) {
    // 0230 clears the screen in every mode; it never reaches the palette load 02NN.
    if (machine.opcode == 0x0230) {
        clearDisplay(machine);
        return;
    }
    machine.zeroGroupTable[opcodeX(machine)](machine);
}

// Picks by Y and then by N: 00EE has Y = E and N = E and returns from a subroutine. Combinations
// not listed, such as 00E5, fall through without effect.
void decodeZeroZero(Machine& machine) {
    const unsigned lastNibble = opcodeN(machine);
    switch (opcodeY(machine)) {
    case 0x1:
        if (lastNibble == 0x0) {
            leaveMegaMode(machine);
        } else if (lastNibble == 0x1) {
            enterMegaMode(machine);
        }
        break;
    case 0xC:
        // Any N is accepted here, since in 00CN it is the scroll distance and not part of the
        // instruction's name.
        scrollDown(machine);
        break;
    case 0xE:
        if (lastNibble == 0x0) {
            clearDisplay(machine);
        } else if (lastNibble == 0xE) {
            returnFromSubroutine(machine);
        }
        break;
    case 0xF:
        switch (lastNibble) {
        case 0xB:
            scrollRight(machine);
            break;
        case 0xC:
            scrollLeft(machine);
            break;
        case 0xE:
            leaveExtendedMode(machine);
            break;
        case 0xF:
            enterExtendedMode(machine);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void dispatchEightGroup(Machine& machine) {
    machine.eightGroupTable[opcodeN(machine)](machine);
}

// Uses the whole low byte, as N alone would confuse FX15, FX55 and FX65.
void dispatchFGroup(Machine& machine) {
    machine.fGroupTable[opcodeNN(machine)](machine);
}

} // namespace tinkerloom
