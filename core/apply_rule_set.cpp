/*
 * Rebuilds a machine's dispatch tables for a platform and its quirks. The default tables are laid
 * down first and the helpers then overwrite slots on top of them, so a slot that no helper touches
 * keeps its default handler and nothing of the previous rule set survives in the tables. The draw
 * handler is picked last from the same rules, and then the drawing state and the palette are
 * brought into line with them.
 */
#include "core/display_engine.hpp"
#include "core/instructions.hpp"
#include "core/machine.hpp"
#include "core/rule_set.hpp"
#include "quirk_instructions.hpp"
#include "xo_instructions.hpp"

namespace tinkerloom {

namespace {

// Decides both the instruction set and the megaToo answer of the draw handler, so the two agree on
// whether mega mode exists.
bool hasMegaChip(Platform platform) {
    return platform == Platform::tinkerloom || platform == Platform::megaChip;
}

// The instructions each platform has beyond the original interpreter's, on top of the
// default tables that fillDispatchTables has just set.
void fillInstructionSet(Machine& machine, Platform platform) {
    if (hasMegaChip(platform)) {
        return; // the default instruction set
    }
    // The extras are taken away first and the switch gives back what a platform has: FX30 stays
    // ignored on chip8 but returns on superChip10.
    auto& f = machine.fGroupTable;
    machine.mainTable[0x0] = dispatchZeroGroupWithoutMega;
    // This drops 01NN to 04NN and also slot 0, so every platform that gets here must set slot 0
    // again below, or 00E0 and 00EE would do nothing.
    machine.zeroGroupTable.fill(ignoreInstruction);
    f[0x30] = ignoreInstruction;
    f[0x75] = ignoreInstruction;
    f[0x85] = ignoreInstruction;
    f[0x1E] = addToIndexQuietly;

    switch (platform) {
    case Platform::chip8:
    case Platform::modernChip8:
    case Platform::chip48:
        machine.zeroGroupTable[0x0] = decodeZeroZeroChip8;
        break; // 1260 at 0x200 still enters the 64 x 64 mode
    case Platform::superChip10:
    case Platform::superChip11:
    case Platform::superChipLegacy:
        machine.zeroGroupTable[0x0] = platform == Platform::superChip10 ? decodeZeroZeroSuperChip10
                                                                        : decodeZeroZeroSuperChip11;
        machine.mainTable[0x1] = jumpPlain;
        f[0x30] = pointToBigGlyph;
        f[0x75] = saveFlags;
        f[0x85] = restoreFlags;
        break;
    case Platform::xoChip:
        machine.zeroGroupTable[0x0] = decodeZeroZeroXoChip;
        machine.mainTable[0x1] = jumpPlain;
        // On XO-CHIP, F000 takes a second word with the address, so a skip over it has to pass
        // four bytes, where the default skips add 2.
        machine.mainTable[0x3] = skipIfEqualImmediateLong;
        machine.mainTable[0x4] = skipIfNotEqualImmediateLong;
        machine.mainTable[0x5] = registerRangeGroup;
        machine.mainTable[0x9] = skipIfNotEqualRegisterLong;
        machine.mainTable[0xE] = skipOnKeyLong;
        f[0x00] = loadIndexLong;
        f[0x01] = selectPlanes;
        f[0x02] = loadAudioPattern;
        f[0x3A] = setPitch;
        f[0x30] = pointToBigGlyph;
        f[0x75] = saveAllFlags;
        f[0x85] = restoreAllFlags;
        break;
    case Platform::tinkerloom:
    case Platform::megaChip:
        break;
    }
}

void fillArithmetic(Machine& machine, const Quirks& quirks) {
    auto& eight = machine.eightGroupTable;
    if (quirks.logicResetsVf) {
        eight[0x1] = orRegisterClearingFlag;
        eight[0x2] = andRegisterClearingFlag;
        eight[0x3] = xorRegisterClearingFlag;
    }
    // The order shows when VF is also an operand: with X = F, the result and the flag go to the
    // same register and the later write wins.
    if (!quirks.flagBeforeResult) {
        eight[0x4] = addRegisterFlagLast;
        eight[0x5] = subtractRegisterFlagLast;
        eight[0x7] = subtractReversedRegisterFlagLast;
    }
    // Two quirks give four pairs of shifts. With shiftReadsVx and flagBeforeResult both false,
    // 8XY6 becomes shiftRightVyFlagLast; with both true, the default handlers are simply set
    // again.
    if (quirks.shiftReadsVx) {
        eight[0x6] = quirks.flagBeforeResult ? shiftRight : shiftRightVxFlagLast;
        eight[0xE] = quirks.flagBeforeResult ? shiftLeft : shiftLeftVxFlagLast;
    } else {
        eight[0x6] = quirks.flagBeforeResult ? shiftRightVyFlagFirst : shiftRightVyFlagLast;
        eight[0xE] = quirks.flagBeforeResult ? shiftLeftVyFlagFirst : shiftLeftVyFlagLast;
    }
}

void fillMemoryAndJumps(Machine& machine, const Quirks& quirks) {
    auto& f = machine.fGroupTable;
    // For X = 3 the index register moves on by 4, by 3 or not at all; the last case keeps the
    // default handlers.
    switch (quirks.loadStore) {
    case IndexAfterLoadStore::plusXPlusOne:
        f[0x55] = storeRegistersAdvancing;
        f[0x65] = loadRegistersAdvancing;
        break;
    case IndexAfterLoadStore::plusX:
        f[0x55] = storeRegistersAdvancingByX;
        f[0x65] = loadRegistersAdvancingByX;
        break;
    case IndexAfterLoadStore::unchanged:
        break;
    }
    machine.mainTable[0xB] = quirks.jumpWithVx ? jumpWithRegisterOffset : jumpWithOffset;
}

} // namespace

// Everything is chosen here, once: the handlers themselves never look at the rules.
void applyRuleSet(Machine& machine, const RuleSet& rules) {
    // Must be read before the next line overwrites the old rules, as leaving XO-CHIP also calls
    // for a palette restore.
    const bool wasXoChip = machine.rules.platform == Platform::xoChip;
    machine.rules = rules;
    fillDispatchTables(machine);
    fillInstructionSet(machine, rules.platform);
    fillArithmetic(machine, rules.quirks);
    fillMemoryAndJumps(machine, rules.quirks);
    machine.mainTable[0xD] = drawHandlerFor(
        {!rules.quirks.wrapSprites, rules.platform == Platform::xoChip, rules.quirks.waitForDisplay,
         rules.quirks.waitOnlyInLores, hasMegaChip(rules.platform)});
    machine.drawWaiting = 0;
    machine.planeMask = 1;

    // The palette's first four entries follow the XO-CHIP rules in and out.
    const bool isXoChip = rules.platform == Platform::xoChip;
    // Runs after the new rules are stored, because restoreDefaultPalette picks its colours by the
    // rules in force. In mega mode the palette is left alone.
    if ((wasXoChip || isXoChip) && !machine.megaMode) {
        restoreDefaultPalette(machine);
    }
}

} // namespace tinkerloom
