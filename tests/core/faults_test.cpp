// The fault checks: what faultAt finds before an instruction under each rule set where the
// platforms differ, and that every word it calls unknown is one the dispatch passes over.
#include "core/faults.hpp"
#include "core/rule_set.hpp"
#include "tests/support/machine_fixture.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tinkerloom::test {
namespace {

// Checks what faultAt reports for the instruction at PC, and that words a platform lacks have no
// effect beyond moving PC. The parameterised test builds a machine under one platform's default
// rules, puts a word at a chosen address, adjusts the state and compares the report with the
// expected one. The later tests reuse the same rig: one narrows the watched set while two faults
// hold at once, one runs each unknown 16-bit word and compares snapshots taken before and after,
// and the last fixes the names and the text of fault lines.
struct MachineUnderRules : MachineOnRecorder {
    explicit MachineUnderRules(Platform platform) {
        applyRuleSet(*machine, defaultRuleSet(platform));
        reset(*machine);
    }
};

// What a case expects faultAt to find: nothing, or a fault, and for memory and draw-past-end
// the bytes it reaches.
struct Expected {
    // Empty when the case expects no fault; the two byte fields then go unread.
    std::optional<Fault> fault;
    std::uint32_t firstByte = 0;
    // Inclusive: three bytes from 0xFFE give 0x1000 here, not 0x1001.
    std::uint32_t lastByte = 0;
};

constexpr Expected noFault{};
// Leaves the byte range at zero. The test compares ranges for memory and drawPastEnd only, so a
// case for either of those needs reaching instead.
constexpr Expected found(Fault fault) {
    return Expected{fault};
}
// Takes the first byte touched, even when it lies inside the platform's memory, and the last byte
// touched, not the first one out of bounds.
constexpr Expected reaching(Fault fault, std::uint32_t first, std::uint32_t last) {
    return Expected{fault, first, last};
}

struct FaultCase {
    // Becomes the end of the generated test's name, so GoogleTest needs it to be unique in the
    // table and made of letters, digits and underscores.
    const char* name;
    Platform platform;
    // Serves twice: the word goes here before the check, and a report must give this as its
    // address.
    std::uint16_t pc;
    std::uint16_t word; // placed at pc
    // Runs after the word is placed and PC is set, so whatever it changes is what faultAt sees.
    std::function<void(Machine&)> prepare;
    Expected expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FaultCase. Without it a failing case would be printed as raw bytes, since the struct has no
// stream operator.
void PrintTo(const FaultCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

const auto noSetUp = [](Machine&) {};
// The inner lambda captures by value because it is stored in the table and runs long after the
// outer call has returned; a reference to sp would dangle by then. indexAt follows the same rule.
const auto stackDepth = [](std::uint8_t sp) { return [sp](Machine& m) { m.SP = sp; }; };
const auto indexAt = [](std::uint32_t i) { return [i](Machine& m) { m.I = i; }; };

class FaultBeforeAnInstruction : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultBeforeAnInstruction, IsFoundByTheRulesInForce) {
    const FaultCase& c = GetParam();
    MachineUnderRules rig(c.platform);
    Machine& machine = *rig.machine;
    // The address may lie past the platform's own memory, as with 0x1200 on a 4 KiB platform. The
    // machine's storage is larger than that, so the word can still be written there.
    rig.placeWords(c.pc, {c.word});
    machine.PC = c.pc;
    c.prepare(machine);
    // Every fault is watched, so a case must set up a state in which the one it names is reported
    // ahead of any other that also holds.
    const std::optional<FaultReport> report = faultAt(machine, FaultSet::all());
    // Has to be an ASSERT: it ends the test when only one side holds a fault. Past it both
    // optionals are empty or both are filled, which the dereferences below depend on.
    ASSERT_EQ(report.has_value(), c.expected.fault.has_value())
        << (report ? describeFault(*report) : "no fault");
    if (!report) {
        return;
    }
    EXPECT_EQ(report->fault, *c.expected.fault) << describeFault(*report);
    EXPECT_EQ(report->address, c.pc);
    EXPECT_EQ(report->word, c.word);
    // For the other faults the case gives no range, so comparing these fields would test them
    // against meaningless zeros.
    if (report->fault == Fault::memory || report->fault == Fault::drawPastEnd) {
        EXPECT_EQ(report->firstByte, c.expected.firstByte) << describeFault(*report);
        EXPECT_EQ(report->lastByte, c.expected.lastByte) << describeFault(*report);
        // The limit comes from the platform table rather than from the case, so the report must
        // carry the size belonging to the platform under test.
        EXPECT_EQ(report->platformBytes, platformRow(c.platform).addressableBytes);
    }
}

using enum Fault;
using P = Platform;

// The memory cases mostly come as close pairs around a limit, with last byte = I + length - 1.
// F233 writes three digits: from 0xFFD it ends at 0xFFF and fits in 4 KiB, from 0xFFE it ends at
// 0x1000 and does not. F355 stores V0 to V3, so 0xFFFE + 3 = 0x10001. FF65 loads sixteen
// registers, so 0xFFFFF8 + 15 = 0x1000007. A sprite takes a byte per row: D015 from 0xFFC ends at
// 0xFFC + 4 = 0x1000. When adding a case, work out the last byte the same way.
INSTANTIATE_TEST_SUITE_P(Faults, FaultBeforeAnInstruction,
                         ::testing::
                             Values(
                                 // Instructions the platform lacks, beside ones it has.
                                 FaultCase{"Unknown5XY1", P::chip8, 0x2A4, 0x5121, noSetUp,
                                           found(unknownInstruction)},
                                 FaultCase{"Known5XY0", P::chip8, 0x200, 0x5120, noSetUp, noFault},
                                 FaultCase{"RangeStoreOnXoChip", P::xoChip, 0x200, 0x5122, noSetUp,
                                           noFault},
                                 FaultCase{"RangeStoreOnChip8", P::chip8, 0x200, 0x5122, noSetUp,
                                           found(unknownInstruction)},
                                 FaultCase{"Unknown8XY8", P::superChip11, 0x200, 0x8128, noSetUp,
                                           found(unknownInstruction)},
                                 FaultCase{"Unknown9XY1", P::xoChip, 0x200, 0x9121, noSetUp,
                                           found(unknownInstruction)},
                                 FaultCase{"UnknownEX9F", P::tinkerloom, 0x200, 0xE19F, noSetUp,
                                           found(unknownInstruction)},
                                 FaultCase{"MachineCodeCall", P::chip8, 0x200, 0x0123, noSetUp,
                                           found(unknownInstruction)},
                                 FaultCase{"ExtendedOnChip8", P::chip8, 0x200, 0x00FF, noSetUp,
                                           found(unknownInstruction)},
                                 FaultCase{"ExtendedOnSuperChip10", P::superChip10, 0x200, 0x00FF,
                                           noSetUp, noFault},
                                 FaultCase{"ScrollOnSuperChip10", P::superChip10, 0x200, 0x00FB,
                                           noSetUp, found(unknownInstruction)},
                                 FaultCase{"ScrollOnSuperChip11", P::superChip11, 0x200, 0x00FB,
                                           noSetUp, noFault},
                                 FaultCase{"ScrollUpOnSuperChip11", P::superChip11, 0x200, 0x00D2,
                                           noSetUp, found(unknownInstruction)},
                                 FaultCase{"ScrollUpOnXoChip", P::xoChip, 0x200, 0x00D2, noSetUp,
                                           noFault},
                                 FaultCase{"ClearAt0230OnMegaChip", P::megaChip, 0x200, 0x0230,
                                           noSetUp, noFault},
                                 FaultCase{"ClearAt0230OnXoChip", P::xoChip, 0x200, 0x0230, noSetUp,
                                           found(unknownInstruction)},
                                 FaultCase{"MegaGroup5", P::tinkerloom, 0x200, 0x0500, noSetUp,
                                           found(unknownInstruction)},
                                 FaultCase{"LongIndexOnMegaChip", P::megaChip, 0x200, 0x01FF,
                                           noSetUp, noFault},
                                 FaultCase{"LongIndexOnXoChip", P::xoChip, 0x200, 0xF000, noSetUp,
                                           noFault},
                                 FaultCase{"LongIndexWithARegister", P::xoChip, 0x200, 0xF100,
                                           noSetUp, found(unknownInstruction)},
                                 FaultCase{"XoLongIndexOnTinkerloom", P::tinkerloom, 0x200, 0xF000,
                                           noSetUp, found(unknownInstruction)},
                                 FaultCase{"AudioPatternWithARegister", P::xoChip, 0x200, 0xF102,
                                           noSetUp, found(unknownInstruction)},
                                 FaultCase{"PlanesOnSuperChip11", P::superChip11, 0x200, 0xF201,
                                           noSetUp, found(unknownInstruction)},
                                 FaultCase{"BigGlyphOnChip48", P::chip48, 0x200, 0xF130, noSetUp,
                                           found(unknownInstruction)},
                                 FaultCase{"BigGlyphOnSuperChip10", P::superChip10, 0x200, 0xF130,
                                           noSetUp, noFault},
                                 FaultCase{"FlagsOnModernChip8", P::modernChip8, 0x200, 0xF375,
                                           noSetUp, found(unknownInstruction)},
                                 // The return stack's two ends.
                                 FaultCase{"CallWith15Open", P::chip8, 0x200, 0x2300,
                                           stackDepth(15), found(stackOverflow)},
                                 FaultCase{"CallWith14Open", P::tinkerloom, 0x200, 0x2300,
                                           stackDepth(14), noFault},
                                 FaultCase{"ReturnWithNoneOpen", P::xoChip, 0x200, 0x00EE,
                                           stackDepth(0), found(stackUnderflow)},
                                 FaultCase{"ReturnOnMegaChip", P::megaChip, 0x200, 0x00EE,
                                           stackDepth(0), found(stackUnderflow)},
                                 FaultCase{"ReturnWithOneOpen", P::chip8, 0x200, 0x00EE,
                                           stackDepth(1), noFault},
                                 // The program's end.
                                 FaultCase{"JumpToItself", P::chip8, 0x2A4, 0x12A4, noSetUp,
                                           found(end)},
                                 FaultCase{"JumpElsewhere", P::chip8, 0x2A4, 0x12A6, noSetUp,
                                           noFault},
                                 // 0x200: 1260 enters the 64 x 64 mode where the platform has it;
                                 // at 0x260 it loops.
                                 FaultCase{"HiresEntry", P::chip8, 0x200, 0x1260, noSetUp, noFault},
                                 FaultCase{"HiresWordAt0x260", P::chip8, 0x260, 0x1260, noSetUp,
                                           found(end)},
                                 FaultCase{"OffsetJumpToItselfByV0", P::chip8, 0x210, 0xB200,
                                           [](Machine& m) { m.V[0] = 0x10; }, found(end)},
                                 // CHIP-48's BXNN adds V2 here, which is 0, so it lands on 0x200.
                                 FaultCase{"OffsetJumpByVxElsewhere", P::chip48, 0x210, 0xB200,
                                           [](Machine& m) { m.V[0] = 0x10; }, noFault},
                                 FaultCase{"OffsetJumpToItselfByVx", P::chip48, 0x210, 0xB200,
                                           [](Machine& m) { m.V[2] = 0x10; }, found(end)},
                                 FaultCase{"HaltOnSuperChip11", P::superChip11, 0x200, 0x00FD,
                                           noSetUp, found(end)},
                                 FaultCase{"HaltOnXoChip", P::xoChip, 0x200, 0x00FD, noSetUp,
                                           found(end)},
                                 // MEGA-CHIP's 00NN has no 00FD: it is passed over.
                                 FaultCase{"HaltOnTinkerloom", P::tinkerloom, 0x200, 0x00FD,
                                           noSetUp, found(unknownInstruction)},
                                 // Memory past the platform's: 4 KiB, 64 KiB, 16 MiB.
                                 FaultCase{"DigitsToTheLastBytes", P::chip8, 0x200, 0xF233,
                                           indexAt(0xFFD), noFault},
                                 FaultCase{"DigitsPast4KiB", P::chip8, 0x200, 0xF233,
                                           indexAt(0xFFE), reaching(memory, 0xFFE, 0x1000)},
                                 FaultCase{"DigitsPast4KiBOnXoChip", P::xoChip, 0x200, 0xF233,
                                           indexAt(0xFFE), noFault},
                                 FaultCase{"StorePast64KiB", P::xoChip, 0x200, 0xF355,
                                           indexAt(0xFFFE), reaching(memory, 0xFFFE, 0x10001)},
                                 FaultCase{
                                     "LoadPast4KiB", P::superChip11, 0x200, 0xF165, indexAt(0xFFF),
                                     reaching(memory, 0xFFF, 0x1000)},
                                 FaultCase{"LoadPast16MiB", P::tinkerloom, 0x200, 0xFF65,
                                           indexAt(0xFFFFF8), reaching(memory, 0xFFFFF8, 0x1000007)},
                                 FaultCase{"RangeStorePast64KiB", P::xoChip, 0x200, 0x5232,
                                           indexAt(0xFFFF), reaching(memory, 0xFFFF, 0x10000)},
                                 FaultCase{"AudioPatternPast64KiB", P::xoChip, 0x200, 0xF002,
                                           indexAt(0xFFF1), reaching(memory, 0xFFF1, 0x10000)},
                                 FaultCase{"PaletteInMegaMode", P::megaChip, 0x200, 0x0202,
                                           [](Machine& m) {
                                               m.megaMode = 1;
                                               // The case takes 0x0202 to read twelve bytes:
                                               // 0xFFFFF4 + 11 = 0xFFFFFF, the last byte of 16 MiB.
                                               m.I = 0xFFFFF4;
                                           },
                                           noFault},
                                 FaultCase{"PalettePast16MiB", P::megaChip, 0x200, 0x0202,
                                           [](Machine& m) {
                                               m.megaMode = 1;
                                               // One byte further than the case above: 0xFFFFF5 +
                                               // 11 = 0x1000000, the first address outside.
                                               m.I = 0xFFFFF5;
                                           },
                                           reaching(memory, 0xFFFFF5, 0x1000000)},
                                 FaultCase{"FetchOfTheLastWord", P::chip8, 0xFFE, 0x6000, noSetUp,
                                           noFault},
                                 FaultCase{"FetchAcross4KiB", P::chip8, 0xFFF, 0x6000, noSetUp,
                                           reaching(memory, 0xFFF, 0x1000)},
                                 FaultCase{"FetchPast4KiB", P::superChip10, 0x1200, 0x6000, noSetUp,
                                           reaching(memory, 0x1200, 0x1201)},
                                 FaultCase{"FetchAtTheTopOfXoChip", P::xoChip, 0xFFFF, 0x6000,
                                           noSetUp, noFault},
                                 // Sprites past the platform's memory.
                                 FaultCase{"SpriteToTheLastByte", P::chip8, 0x200, 0xD014,
                                           indexAt(0xFFC), noFault},
                                 FaultCase{"SpritePast4KiB", P::chip8, 0x200, 0xD015,
                                           indexAt(0xFFC), reaching(drawPastEnd, 0xFFC, 0x1000)},
                                 // The COSMAC VIP draws no row for DXY0.
                                 FaultCase{"NoRowsOnChip8", P::chip8, 0x200, 0xD010, indexAt(0xFFF),
                                           noFault},
                                 FaultCase{"SixteenRowsOnChip48", P::chip48, 0x200, 0xD010,
                                           indexAt(0xFF1), reaching(drawPastEnd, 0xFF1, 0x1000)},
                                 FaultCase{
                                     "WideSpriteInExtendedMode", P::superChip11, 0x200, 0xD010,
                                     [](Machine& m) {
                                         // In this mode DXY0 draws 16 rows of two bytes, 32 in
                                         // all, instead of one byte per row.
                                         m.extendedMode = 1;
                                         // 0xFE1 + 31 = 0x1000, so just the final byte falls
                                         // outside.
                                         m.I = 0xFE1;
                                     },
                                     reaching(drawPastEnd, 0xFE1, 0x1000)},
                                 FaultCase{"TwoPlanesOfWideRows", P::xoChip, 0x200, 0xD010,
                                           [](Machine& m) {
                                               // Two bits set means two planes, each with its own
                                               // 32 bytes read one after the other, so the sprite
                                               // takes 64.
                                               m.planeMask = 3;
                                               // 0xFFC1 + 63 = 0x10000. Counting a single plane
                                               // would end at 0xFFE0 and miss the fault.
                                               m.I = 0xFFC1;
                                           },
                                           reaching(drawPastEnd, 0xFFC1, 0x10000)},
                                 FaultCase{"TwoPlanesToTheLastByte", P::xoChip, 0x200, 0xD010,
                                           [](Machine& m) {
                                               m.planeMask = 3;
                                               // 0xFFC0 + 63 = 0xFFFF, the last byte of 64 KiB.
                                               m.I = 0xFFC0;
                                           },
                                           noFault},
                                 FaultCase{"NoPlaneSelected", P::xoChip, 0x200, 0xD01F,
                                           [](Machine& m) {
                                               // With no plane selected nothing is read. The
                                               // fifteen rows of 0xD01F would otherwise run from
                                               // 0xFFFF to 0x1000D, so the result rests on the mask
                                               // alone.
                                               m.planeMask = 0;
                                               m.I = 0xFFFF;
                                           },
                                           noFault},
                                 FaultCase{"MegaSpritePast16MiB", P::tinkerloom, 0x200, 0xD011,
                                           [](Machine& m) {
                                               m.megaMode = 1;
                                               // In mega mode the size comes from these two fields
                                               // and not from the word, at one byte per pixel: 16 x
                                               // 16 = 256 bytes.
                                               m.spriteWidth = 16;
                                               m.spriteHeight = 16;
                                               // 0xFFFF01 + 255 = 0x1000000. Going by the N of
                                               // 0xD011, a single row, would find no fault here.
                                               m.I = 0xFFFF01;
                                           },
                                           reaching(drawPastEnd, 0xFFFF01, 0x1000000)}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Two faults hold at once here, so the result depends on the set passed in. The machine is not
// restored between the checks, so they also rely on faultAt leaving it as it was.
TEST(Faults, OnlyTheWatchedOnesAreReported) {
    MachineUnderRules rig(Platform::chip8);
    Machine& machine = *rig.machine;
    // A call with the stack full, fetched across the end of 4 KiB.
    rig.placeWords(0xFFF, {0x2300});
    // The second byte of the word sits at 0x1000, one past the platform's last byte.
    machine.PC = 0xFFF;
    // The depth at which one more call overflows, as in CallWith15Open.
    machine.SP = 15;
    // An empty set silences both faults.
    EXPECT_EQ(faultAt(machine, FaultSet{}), std::nullopt);
    FaultSet overflowOnly;
    overflowOnly.add(Fault::stackOverflow);
    // Memory also holds but is not watched, so it must not hide the overflow behind it.
    ASSERT_TRUE(faultAt(machine, overflowOnly).has_value());
    EXPECT_EQ(faultAt(machine, overflowOnly)->fault, Fault::stackOverflow);
    // With both watched, the fetch fault wins: an instruction that cannot be fetched whole is
    // reported as such before what it would do.
    EXPECT_EQ(faultAt(machine, FaultSet::all())->fault, Fault::memory);
    FaultSet others = FaultSet::all();
    // Each enumerator's value is its bit position in the set. The masking is done in unsigned int,
    // hence the cast back to the narrow type.
    others.bits = static_cast<std::uint8_t>(others.bits &
                                            ~(1u << static_cast<unsigned>(Fault::stackOverflow)) &
                                            ~(1u << static_cast<unsigned>(Fault::memory)));
    // Everything else is still watched, so this also shows that the state holds no third fault
    // that the earlier checks could have masked.
    EXPECT_EQ(faultAt(machine, others), std::nullopt);
}

// What an instruction can change, in part: enough to see any handler at work, cheaply enough
// to look before and after every word.
struct Traces {
    std::array<std::uint8_t, 16> v{};
    std::uint32_t i = 0;
    std::uint16_t pc = 0;
    std::uint8_t sp = 0;
    std::array<std::uint16_t, 16> stack{};
    std::array<std::uint8_t, 8> rpl{};
    std::array<std::uint8_t, 16> xoFlags{};
    std::array<std::uint8_t, 16> audio{};
    // A sample only: a change confined to display bytes outside these 64 goes unseen.
    std::array<std::uint8_t, 64> displaySample{};
    std::array<std::uint8_t, 32> memoryAtIndex{};
    std::array<std::uint32_t, 4> palette{};
    // Filled by position in tracesOf; the count here must match the list there.
    std::array<std::uint8_t, 9> modes{};
    std::array<std::uint16_t, 2> spriteSize{};
    std::uint64_t randomState = 0;
    // Comes from the presenter, not the machine, so that an instruction which shows a frame is
    // noticed even if it changes no state.
    std::uint64_t presents = 0;

    // Being defaulted, it compares each field, so a new one is covered once tracesOf fills it.
    friend bool operator==(const Traces&, const Traces&) = default;
};

// Takes the whole rig because the count of presents lives outside the machine.
Traces tracesOf(const MachineOnRecorder& rig) {
    const Machine& m = *rig.machine;
    Traces t;
    t.v = m.V;
    t.i = m.I;
    t.pc = m.PC;
    t.sp = m.SP;
    t.stack = m.stack;
    t.rpl = m.rplFlags;
    t.xoFlags = m.xoFlags;
    t.audio = m.audioPattern;
    for (std::size_t k = 0; k < t.displaySample.size(); ++k) {
        // The stride spreads the samples out, at 0, 7919, 15838 and so on, and the remainder keeps
        // them inside the display.
        t.displaySample[k] = m.display[(k * 7919) % displaySize];
    }
    std::copy_n(m.memory.begin() + m.I, t.memoryAtIndex.size(), t.memoryAtIndex.begin());
    std::copy_n(m.machinePalette.begin(), t.palette.size(), t.palette.begin());
    t.modes = {m.hiresMode, m.extendedMode, m.megaMode,    m.scaleX,           m.scaleY,
               m.planeMask, m.pitch,        m.drawWaiting, m.delayTimer.load()};
    t.spriteSize = {m.spriteWidth, m.spriteHeight};
    t.randomState = m.randomState;
    t.presents = rig.presenter->presentCount;
    return t;
}

// Where an unknown word leaves PC: on by two, but for the 5XYN and 9XYN whose handlers read
// no N and skip as 5XY0 and 9XY0 do (XO-CHIP's 5XYN reads it).
std::uint16_t pcAfterUnknown(const PlatformRow& row, std::uint16_t word, const Machine& m) {
    // X is bits 8 to 11 of the word and Y is bits 4 to 7. The caller gives all sixteen registers
    // different values, so this is true exactly when X and Y are the same register.
    const bool equal = m.V[(word >> 8) & 0xF] == m.V[(word >> 4) & 0xF];
    const unsigned top = word >> 12;
    // 0x5111 skips where there are no register ranges, since V1 equals itself, while 0x5121 does
    // not. The 9XYN test is the reverse: 0x9121 skips and 0x9111 does not.
    if ((top == 0x5 && !row.instructions.registerRanges && equal) || (top == 0x9 && !equal)) {
        // The word under test is at 0x400, so a skip lands four bytes on and a plain step two.
        // Both results are tied to that address.
        return 0x404;
    }
    return 0x402;
}

// Every word faultAt calls unknown does nothing but move PC on, in every rule set and, where
// the platform has it, in mega mode too: the checks and the dispatch agree.
TEST(Faults, EveryUnknownWordIsPassedOver) {
    for (const PlatformRow& row : platformTable) {
        for (std::uint8_t mega : {0, 1}) {
            // The second pass makes sense only where mega mode exists; other platforms run once,
            // with it off.
            if (mega && !row.instructions.megaChip) {
                continue;
            }
            // A new rig for each pass, so nothing carries over from another platform or mode.
            MachineUnderRules rig(row.platform);
            Machine& machine = *rig.machine;
            machine.megaMode = mega;
            machine.megaSmooth = 0;
            machine.spriteWidth = 4;
            machine.spriteHeight = 4;
            for (std::size_t k = 0; k < displaySize; ++k) {
                // Neighbouring bytes differ, cycling through 0 to 3, and the cycle shifts by one
                // every 192 bytes. On a blank display a clear or a scroll would leave no trace.
                machine.display[k] = static_cast<std::uint8_t>((k * 37 + k / 192) & 3);
            }
            for (unsigned r = 0; r < 16; ++r) {
                // Gives 0x07, 0x38, 0x69 and so on, wrapped to a byte. The factor is odd, so no
                // two of the sixteen values are equal, which pcAfterUnknown needs to tell skips
                // apart.
                machine.V[r] = static_cast<std::uint8_t>(0x31 * r + 7);
            }
            machine.I = 0x300;
            // Away from both ends, so that a stray call or return would be free to move SP and so
            // be caught.
            machine.SP = 3;
            int unknown = 0;
            // The counter is wider than the word on purpose: a 16-bit one would wrap from 0xFFFF
            // to 0 and the loop would never end.
            for (unsigned word = 0; word <= 0xFFFF; ++word) {
                // Known words are skipped without being run, so the state set up above stays in
                // place for the whole sweep.
                if (hasInstruction(row, static_cast<std::uint16_t>(word))) {
                    continue;
                }
                ++unknown;
                rig.placeWords(0x400, {static_cast<std::uint16_t>(word)});
                // Needed each time round, since the previous word moved PC on.
                machine.PC = 0x400;
                // Taken after the word and PC are in place, so the only difference left to find is
                // what the instruction does.
                Traces before = tracesOf(rig);
                executeInstruction(machine);
                // Putting the expected PC into the earlier snapshot lets one comparison cover both
                // the move and the absence of other effects. The registers are read after
                // execution, but had they changed, the comparison would fail on them anyway.
                before.pc = pcAfterUnknown(row, static_cast<std::uint16_t>(word), machine);
                // Stops at the first mismatch, because a changed machine would be the starting
                // point for each later word and could bury the cause under further failures.
                ASSERT_EQ(tracesOf(rig), before)
                    << shortName(row.platform) << " mega " << int(mega) << ": word " << std::hex
                    << word << " is called unknown but did something\n"
                    << describeMachine(machine);
            }
            // Without this the sweep would pass having checked nothing if hasInstruction accepted
            // every word.
            EXPECT_GT(unknown, 0) << shortName(row.platform);
        }
    }
}

TEST(Faults, NamesAndLines) {
    // Relies on the enumerators running from 0 to faultCount - 1 without gaps.
    for (unsigned k = 0; k < faultCount; ++k) {
        const auto fault = static_cast<Fault>(k);
        // A round trip, so two faults sharing a name would fail for at least one of them.
        EXPECT_EQ(faultFromName(faultName(fault)), fault) << faultName(fault);
    }
    // Not the name of a single fault, so a caller that accepts it has to handle it before asking
    // here.
    EXPECT_EQ(faultFromName("all"), std::nullopt);
    // Names match by exact case.
    EXPECT_EQ(faultFromName("Memory"), std::nullopt);
    // This kind of fault has no byte range, so the line ends after the word.
    EXPECT_EQ(describeFault({.fault = Fault::unknownInstruction, .address = 0x2A4, .word = 0x5121}),
              "unknown-instruction at 0x2A4: 0x5121");
    // F255 stores V0 to V2, three bytes from 0xFFE to 0x1000, and the text gives that last byte as
    // inclusive. The access field picks the verb, here "writes".
    EXPECT_EQ(describeFault({.fault = Fault::memory,
                             .address = 0x206,
                             .word = 0xF255,
                             .access = MemoryAccess::write,
                             .firstByte = 0xFFE,
                             .lastByte = 0x1000,
                             .platformBytes = 0x1000}),
              "memory at 0x206: 0xF255 writes 0xFFE to 0x1000, past the 0x1000 bytes of the "
              "platform");
}

} // namespace
} // namespace tinkerloom::test
