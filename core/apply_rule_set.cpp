#include "core/display_engine.hpp"
#include "core/instructions.hpp"
#include "core/machine.hpp"
#include "core/rule_set.hpp"
#include "quirk_instructions.hpp"
#include "xo_instructions.hpp"

#include <algorithm>

namespace tinkerloom {

namespace {

// Whether this file has the handlers for what a row asks: instructions that share a handler
// come together, and a MEGA-CHIP row takes the default tables as they are (but for FX29 and
// the 64 x 64 entry, which it may leave out).
constexpr bool canBuild(const PlatformRow& row) {
    const InstructionSet& set = row.instructions;
    if (set.megaChip) {
        InstructionSet asTheDefault = set;
        asTheDefault.glyphFromLowNibble = false;
        asTheDefault.hiresJump = true;
        return asTheDefault == platform_rows::megaChipInstructions && row.drawingPlanes == 1;
    }
    const bool flagsKnown =
        set.flagRegisters == 0 || set.flagRegisters == 8 || set.flagRegisters == 16;
    const bool zeroZeroKnown = (!set.scrolls || set.extendedMode) &&
                               (row.drawingPlanes == 1 || (row.drawingPlanes == 2 && set.scrolls));
    // registerRangeGroup holds 5XY0, which steps over F000 NNNN, with 5XY2 and 5XY3.
    return flagsKnown && zeroZeroKnown && set.registerRanges == set.longIndexLoad;
}

// The machine has one memory, one start address and one place for each font; a row that wants
// others needs the machine to follow first.
constexpr bool machineHasWhatItNeeds(const PlatformRow& row) {
    return row.memorySize == memorySize && row.addressableBytes <= memorySize &&
           row.programStart == programStart && row.standardFontAddress == standardFontAddress &&
           row.bigFontAddress == bigFontAddress;
}

static_assert(std::ranges::all_of(platformTable, canBuild),
              "a row of platformTable asks for instructions that have no handlers");
static_assert(
    std::ranges::all_of(platformTable, machineHasWhatItNeeds),
    "a row of platformTable wants a memory, start address or font place the machine lacks");

OpHandler zeroZeroDecoder(const PlatformRow& row) {
    if (row.drawingPlanes > 1) {
        return decodeZeroZeroXoChip; // clears and scrolls the selected planes
    }
    if (row.instructions.scrolls) {
        return decodeZeroZeroSuperChip11;
    }
    return row.instructions.extendedMode ? decodeZeroZeroSuperChip10 : decodeZeroZeroChip8;
}

OpHandler flagRegisterHandler(std::uint8_t flagRegisters, OpHandler eight, OpHandler sixteen) {
    if (flagRegisters == 0) {
        return ignoreInstruction;
    }
    return flagRegisters == 8 ? eight : sixteen;
}

// The instructions the row has beyond the original interpreter's, on top of the default
// tables that fillDispatchTables has just set.
void fillInstructionSet(Machine& machine, const PlatformRow& row) {
    const InstructionSet& set = row.instructions;
    auto& main = machine.mainTable;
    auto& f = machine.fGroupTable;
    if (set.glyphFromLowNibble) {
        f[0x29] = pointToSmallGlyphOfLowNibble;
    }
    if (!set.hiresJump) {
        main[0x1] = jumpPlain;
    }
    if (set.megaChip) {
        return; // the default instruction set
    }
    main[0x0] = dispatchZeroGroupWithoutMega;
    machine.zeroGroupTable.fill(ignoreInstruction);
    machine.zeroGroupTable[0x0] = zeroZeroDecoder(row);
    f[0x1E] = addToIndexQuietly;
    f[0x30] = set.bigFont ? pointToBigGlyph : ignoreInstruction;
    f[0x75] = flagRegisterHandler(set.flagRegisters, saveFlags, saveAllFlags);
    f[0x85] = flagRegisterHandler(set.flagRegisters, restoreFlags, restoreAllFlags);
    if (set.longIndexLoad) {
        main[0x3] = skipIfEqualImmediateLong;
        main[0x4] = skipIfNotEqualImmediateLong;
        main[0x9] = skipIfNotEqualRegisterLong;
        main[0xE] = skipOnKeyLong;
        f[0x00] = loadIndexLong;
    }
    if (set.registerRanges) {
        main[0x5] = registerRangeGroup;
    }
    if (row.drawingPlanes > 1) {
        f[0x01] = selectPlanes;
    }
    if (set.audioPattern) {
        f[0x02] = loadAudioPattern;
        f[0x3A] = setPitch;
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
    const bool hadPlaneColours = hasPlaneColours(machine.rules.platform);
    const PlatformRow& row = platformRow(rules.platform);
    machine.rules = rules;
    fillDispatchTables(machine);
    fillInstructionSet(machine, row);
    fillArithmetic(machine, rules.quirks);
    fillMemoryAndJumps(machine, rules.quirks);
    machine.mainTable[0xD] =
        drawHandlerFor({!rules.quirks.wrapSprites, row.drawingPlanes > 1,
                        rules.quirks.waitForDisplay, rules.quirks.waitOnlyInLores,
                        row.instructions.megaChip, row.instructions.zeroRowSpriteDrawsNothing});
    machine.drawWaiting = 0;
    machine.planeMask = 1;

    // Palette entries 0 to 3 follow the plane colours of a row that has them in and out.
    if ((hadPlaneColours || row.planeColours) && !machine.megaMode) {
        restoreDefaultPalette(machine);
    }
}

} // namespace tinkerloom
