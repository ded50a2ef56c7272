// The handlers by which the rule sets differ from the default: the answers to the known
// differences between interpreters (shift source, where the flag is written, VF reset by the
// logic instructions, BNNN or BXNN, how FX55 and FX65 leave I) and the instructions that only
// some platforms have. applyRuleSet puts them in the dispatch tables.
//
// The variants of one instruction are one template over the answer; the names below the
// templates are the instantiations the tables take. The default's own handlers, which the
// tables hold unless a rule set says otherwise, are in core/instructions.hpp.
#pragma once

#include "core/instructions.hpp"
#include "core/machine.hpp"
#include "core/rule_set.hpp"

#include <cstdint>
#include <functional>

namespace tinkerloom {

// 8XY1 to 8XY3 that set VF to 0 afterwards: Combine is std::bit_or<>, bit_and<> or bit_xor<>.
template <class Combine>
void combineRegistersClearingFlag(Machine& machine) {
    registerX(machine) =
        static_cast<std::uint8_t>(Combine{}(registerX(machine), registerY(machine)));
    machine.V[0xF] = 0;
}

inline constexpr auto& orRegisterClearingFlag = combineRegistersClearingFlag<std::bit_or<>>;
inline constexpr auto& andRegisterClearingFlag = combineRegistersClearingFlag<std::bit_and<>>;
inline constexpr auto& xorRegisterClearingFlag = combineRegistersClearingFlag<std::bit_xor<>>;

// Where an 8XYN writes VF: before its result (with X = F the result is what VF holds) or
// after it (the flag is).
enum class FlagOrder : std::uint8_t { first, last };

// The register whose value 8XY6 and 8XYE shift into VX.
enum class ShiftSource : std::uint8_t { vx, vy };

// What an 8XYN with a flag computes from the values of VX and VY.
struct FlaggedResult {
    unsigned value;
    unsigned flag;
};

namespace flagged {
inline FlaggedResult sum(unsigned x, unsigned y) {
    return {x + y, x + y > 0xFF ? 1u : 0u};
}
inline FlaggedResult difference(unsigned x, unsigned y) {
    return {x - y, x >= y ? 1u : 0u};
}
inline FlaggedResult reversedDifference(unsigned x, unsigned y) {
    return {y - x, y >= x ? 1u : 0u};
}
template <ShiftSource Source>
FlaggedResult shiftedRight(unsigned x, unsigned y) {
    const unsigned value = Source == ShiftSource::vx ? x : y;
    return {value >> 1, value & 0x1};
}
template <ShiftSource Source>
FlaggedResult shiftedLeft(unsigned x, unsigned y) {
    const unsigned value = Source == ShiftSource::vx ? x : y;
    return {value << 1, value >> 7};
}
} // namespace flagged

// An 8XYN of the rule sets: both registers are read before anything is written, then the
// value goes to VX and the flag to VF in Order. (The default's 8XY5, 8XY6, 8XY7 and 8XYE
// read the registers again after writing the flag.)
template <FlaggedResult (*Operation)(unsigned x, unsigned y), FlagOrder Order>
void writeFlaggedResult(Machine& machine) {
    const FlaggedResult result = Operation(registerX(machine), registerY(machine));
    if constexpr (Order == FlagOrder::first) {
        machine.V[0xF] = static_cast<std::uint8_t>(result.flag);
        registerX(machine) = static_cast<std::uint8_t>(result.value);
    } else {
        registerX(machine) = static_cast<std::uint8_t>(result.value);
        machine.V[0xF] = static_cast<std::uint8_t>(result.flag);
    }
}

template <ShiftSource Source, FlagOrder Order>
inline constexpr auto& shiftRightRegister =
    writeFlaggedResult<flagged::shiftedRight<Source>, Order>;
template <ShiftSource Source, FlagOrder Order>
inline constexpr auto& shiftLeftRegister = writeFlaggedResult<flagged::shiftedLeft<Source>, Order>;

// 8XY4, 8XY5 and 8XY7 that write the flag after the result: with X = F the flag stays.
inline constexpr auto& addRegisterFlagLast = writeFlaggedResult<flagged::sum, FlagOrder::last>;
inline constexpr auto& subtractRegisterFlagLast =
    writeFlaggedResult<flagged::difference, FlagOrder::last>;
inline constexpr auto& subtractReversedRegisterFlagLast =
    writeFlaggedResult<flagged::reversedDifference, FlagOrder::last>;

// 8XY6 and 8XYE: the shifted value from VX or VY, the flag written first or last. (From VX
// with the flag first is the default's shiftRight and shiftLeft.)
inline constexpr auto& shiftRightVxFlagLast = shiftRightRegister<ShiftSource::vx, FlagOrder::last>;
inline constexpr auto& shiftRightVyFlagLast = shiftRightRegister<ShiftSource::vy, FlagOrder::last>;
inline constexpr auto& shiftRightVyFlagFirst =
    shiftRightRegister<ShiftSource::vy, FlagOrder::first>;
inline constexpr auto& shiftLeftVxFlagLast = shiftLeftRegister<ShiftSource::vx, FlagOrder::last>;
inline constexpr auto& shiftLeftVyFlagLast = shiftLeftRegister<ShiftSource::vy, FlagOrder::last>;
inline constexpr auto& shiftLeftVyFlagFirst = shiftLeftRegister<ShiftSource::vy, FlagOrder::first>;

// FX55 and FX65 that move I on by X + 1 or by X. I is kept within 16 bits, so I plus an
// offset of at most 16 stays inside memory however often a program stores or loads. (With I
// unchanged they are the default's storeRegisters and loadRegisters.)
template <IndexAfterLoadStore Index>
void storeRegistersMovingIndex(Machine& machine) {
    static_assert(Index != IndexAfterLoadStore::unchanged, "the default's storeRegisters");
    const unsigned last = opcodeX(machine);
    for (unsigned k = 0; k <= last; ++k) {
        machine.memory[machine.I + k] = machine.V[k];
    }
    machine.I = (machine.I + last + (Index == IndexAfterLoadStore::plusXPlusOne ? 1 : 0)) & 0xFFFF;
}

template <IndexAfterLoadStore Index>
void loadRegistersMovingIndex(Machine& machine) {
    static_assert(Index != IndexAfterLoadStore::unchanged, "the default's loadRegisters");
    const unsigned last = opcodeX(machine);
    for (unsigned k = 0; k <= last; ++k) {
        machine.V[k] = machine.memory[machine.I + k];
    }
    machine.I = (machine.I + last + (Index == IndexAfterLoadStore::plusXPlusOne ? 1 : 0)) & 0xFFFF;
}

inline constexpr auto& storeRegistersAdvancing =
    storeRegistersMovingIndex<IndexAfterLoadStore::plusXPlusOne>;
inline constexpr auto& loadRegistersAdvancing =
    loadRegistersMovingIndex<IndexAfterLoadStore::plusXPlusOne>;
inline constexpr auto& storeRegistersAdvancingByX =
    storeRegistersMovingIndex<IndexAfterLoadStore::plusX>;
inline constexpr auto& loadRegistersAdvancingByX =
    loadRegistersMovingIndex<IndexAfterLoadStore::plusX>;

// BXNN: to XNN + VX.
void jumpWithRegisterOffset(Machine& machine);
// 1NNN on platforms without the 64 x 64 entry: 1260 at 0x200 is a jump like any other.
void jumpPlain(Machine& machine);
// 00FD: the program has ended; the machine stays on this instruction.
void haltProgram(Machine& machine);

// FX29 as the platforms have it: the glyph of VX's low four bits.
void pointToSmallGlyphOfLowNibble(Machine& machine);

// FX1E as the platforms have it: I = I + VX within 16 bits, VF untouched.
void addToIndexQuietly(Machine& machine);

// 0NNN on platforms without MEGA-CHIP: 00NN goes to zeroGroupTable[0], the rest (machine-code
// calls of the original interpreter) does nothing. 0230 is not a clear there.
void dispatchZeroGroupWithoutMega(Machine& machine);

// 00NN as each platform family decodes it.
void decodeZeroZeroChip8(Machine& machine);       // 00E0, 00EE
void decodeZeroZeroSuperChip10(Machine& machine); // and 00FD, 00FE, 00FF
void decodeZeroZeroSuperChip11(Machine& machine); // and 00CN, 00FB, 00FC
void decodeZeroZeroXoChip(Machine& machine);      // and 00DN, on the selected planes

} // namespace tinkerloom
