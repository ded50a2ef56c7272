// Instructions as register states: the fields given before the program runs, the program,
// and the fields expected afterwards. Fields left out are not looked at.
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace tinkerloom::test {
namespace {

using IndexedValues = std::vector<std::pair<std::uint32_t, unsigned>>;

// Runs a table of short programs, each from a given state, and compares the registers, memory and
// modes they leave. A row holds two Fields: `apply` writes the first into a fresh machine, the
// test then places the words, sets PC and runs the given number of steps, and `expectFields`
// checks the second. An empty optional or list means the power-on value stays in `before` and that
// nothing is checked in `after`. Rows therefore name just what matters to them, and an effect that
// must not happen is caught only if the row lists the untouched value.
struct Fields {
    // Of use in `after` only: the test sets PC from the row's address once `apply` has run, so a
    // value in `before` would be overwritten.
    std::optional<std::uint16_t> pc{};
    // Wide enough for 24-bit addresses such as 0xFFFFFF. FX1E still adds in 16 bits: 0x12FFFF plus
    // 1 gives 0 and leaves VF at 0.
    std::optional<std::uint32_t> i{};
    // Moves in 8 bits while the stack entry is SP modulo 16. A call raises SP first and then
    // stores, so from 15 it gives SP 16 and entry 0, and from 0xFF it gives SP 0 and entry 0. A
    // return reads first and then lowers SP, so from 0 it takes entry 0 and leaves 0xFF.
    std::optional<std::uint8_t> sp{};
    IndexedValues v{};      // register number, value
    // From SP 0 the first call fills entry 1, not entry 0.
    IndexedValues stack{};  // entry, value
    // FX0A releases the key it takes: with 3 and 7 held it stores 3, clears key 3 and leaves key 7
    // held.
    IndexedValues keys{};   // key, state
    IndexedValues memory{}; // address, byte
    // Eight entries are enough for FX75, which stops at V7 even when X is F.
    IndexedValues rpl{};    // entry, value
    std::optional<std::uint8_t> delay{};
    std::optional<std::uint8_t> sound{};
    // The mode flags are plain fields here. Setting one in `before` does not run the instruction
    // that enters the mode, so a row that needs the matching scale has to give it as well.
    std::optional<std::uint8_t> hires{};
    std::optional<std::uint8_t> extended{};
    std::optional<std::uint8_t> mega{};
    std::optional<std::uint8_t> scaleX{};
    // Lines times scale make 192: 32 lines at 6 normally, 64 lines at 3 in the hires mode entered
    // by 1260. Mega mode stays at 1.
    std::optional<std::uint8_t> scaleY{};
};

struct InstructionCase {
    const char* name;
    std::uint16_t address; // where the words are placed; PC starts here
    // Placed one after another, two bytes apart, whether or not they run. In the call row the 0000
    // at 0x302 only fills the gap between the call and its target at 0x304.
    std::vector<std::uint16_t> words;
    Fields before;
    Fields after;
    // Counts executed instructions, not words. With 3000, 0112, 6A07 at 0x400 in mega mode, the
    // first step skips to 0x404 and the second runs 6A07, so two steps cover three words and end
    // at 0x406.
    int steps = 1;
};

// Test listings show the case by its name, not as a dump of its bytes.
[[maybe_unused]] void PrintTo(const InstructionCase& instructionCase, std::ostream* stream) {
    *stream << instructionCase.name;
}

// Register, key, stack and memory indexes are used as given, with no range check, so a row must
// keep them inside the arrays. Values are cut to the width of their target.
void apply(Machine& machine, const Fields& fields) {
    if (fields.pc) {
        machine.PC = *fields.pc;
    }
    if (fields.i) {
        machine.I = *fields.i;
    }
    if (fields.sp) {
        machine.SP = *fields.sp;
    }
    for (auto [index, value] : fields.v) {
        machine.V[index] = static_cast<std::uint8_t>(value);
    }
    for (auto [index, value] : fields.stack)
        machine.stack[index] = static_cast<std::uint16_t>(value);
    for (auto [index, value] : fields.keys) {
        machine.keys[index] = static_cast<std::uint8_t>(value);
    }
    for (auto [address, value] : fields.memory)
        machine.memory[address] = static_cast<std::uint8_t>(value);
    for (auto [index, value] : fields.rpl)
        machine.rplFlags[index] = static_cast<std::uint8_t>(value);
    if (fields.delay) {
        machine.delayTimer = *fields.delay;
    }
    if (fields.sound) {
        machine.soundTimer = *fields.sound;
    }
    if (fields.hires) {
        machine.hiresMode = *fields.hires;
    }
    if (fields.extended) {
        machine.extendedMode = *fields.extended;
    }
    if (fields.mega) {
        machine.megaMode = *fields.mega;
    }
    if (fields.scaleX) {
        machine.scaleX = *fields.scaleX;
    }
    if (fields.scaleY) {
        machine.scaleY = *fields.scaleY;
    }
}

// Uses EXPECT and not ASSERT, so one run reports every listed field that differs, each with its
// name and the full context.
void expectFields(const Machine& machine, const Fields& fields, const std::string& context) {
    if (fields.pc) {
        EXPECT_EQ(machine.PC, *fields.pc) << "PC\n" << context;
    }
    if (fields.i) {
        EXPECT_EQ(machine.I, *fields.i) << "I\n" << context;
    }
    if (fields.sp) {
        EXPECT_EQ(machine.SP, *fields.sp) << "SP\n" << context;
    }
    for (auto [index, value] : fields.v)
        EXPECT_EQ(machine.V[index], value) << "V" << std::hex << index << "\n" << context;
    for (auto [index, value] : fields.stack)
        EXPECT_EQ(machine.stack[index], value) << "stack[" << index << "]\n" << context;
    for (auto [index, value] : fields.keys)
        EXPECT_EQ(machine.keys[index], value) << "key " << index << "\n" << context;
    // Rows list the byte after a transfer to catch one that runs too far: FF55 at 0x300 writes up
    // to 0x30F and 0x310 must still be 0, while F255 must leave the 0x77 at 0x303.
    for (auto [address, value] : fields.memory)
        EXPECT_EQ(machine.memory[address], value) << "memory[" << std::hex << address << "]\n"
                                                  << context;
    for (auto [index, value] : fields.rpl)
        EXPECT_EQ(machine.rplFlags[index], value) << "rpl[" << index << "]\n" << context;
    if (fields.delay) {
        EXPECT_EQ(machine.delayTimer.load(), *fields.delay) << "delay\n" << context;
    }
    if (fields.sound) {
        EXPECT_EQ(machine.soundTimer.load(), *fields.sound) << "sound\n" << context;
    }
    if (fields.hires) {
        EXPECT_EQ(machine.hiresMode, *fields.hires) << "hires\n" << context;
    }
    if (fields.extended) {
        EXPECT_EQ(machine.extendedMode, *fields.extended) << "extended\n" << context;
    }
    if (fields.mega) {
        EXPECT_EQ(machine.megaMode, *fields.mega) << "mega\n" << context;
    }
    if (fields.scaleX) {
        EXPECT_EQ(machine.scaleX, *fields.scaleX) << "scaleX\n" << context;
    }
    if (fields.scaleY) {
        EXPECT_EQ(machine.scaleY, *fields.scaleY) << "scaleY\n" << context;
    }
}

// The rows with VF as an operand fix the order of writes. 8XY4 adds the old values, writes the
// carry, then the sum: 8F24 with FF and 01 ends with VF 0. Subtractions and shifts write the flag
// first and then read the operands again. So 81F5 with V1 5 and VF 3 sets VF to 1 and gives 5 - 1
// = 4, and 81F7 with the same values sets VF to 0 and gives 0 - 5 = FB. 8F2E with VF 81 sets the
// flag to 1 and shifts that to 2.
const InstructionCase instructionCases[] = {
    // Flow control.
    // The call at 0x300 pushes 0x302 into entry 1 and goes to 0x304, whose 00EE pops it.
    {"2NNN pushes the next address, 00EE pops it",
     0x300,
     {0x2304, 0x0000, 0x00EE},
     {.sp = 0},
     {.pc = 0x302, .sp = 0, .stack = {{1, 0x302}, {0, 0}}},
     2},
    {"1NNN jumps", 0x200, {0x1ABC}, {}, {.pc = 0xABC}},
    {"1260 at 0x200 enters hires and continues at 0x2C0",
     0x200,
     {0x1260},
     {},
     {.pc = 0x2C0, .hires = 1, .extended = 0, .mega = 0, .scaleX = 4, .scaleY = 3}},
    {"1260 elsewhere is a plain jump",
     0x204,
     {0x1260},
     {},
     {.pc = 0x260, .hires = 0, .scaleX = 4, .scaleY = 6}},
    {"1261 at 0x200 is a plain jump", 0x200, {0x1261}, {}, {.pc = 0x261, .hires = 0}},
    {"1260 at 0x200 in mega mode keeps 1 x 1",
     0x200,
     {0x1260},
     {.mega = 1, .scaleX = 1, .scaleY = 1},
     {.pc = 0x2C0, .hires = 1, .mega = 1, .scaleX = 1, .scaleY = 1}},
    {"BNNN adds V0", 0x200, {0xB300}, {.v = {{0, 0x10}}}, {.pc = 0x310}},
    {"BNNN reaches at most 0x10FE", 0x200, {0xBFFF}, {.v = {{0, 0xFF}}}, {.pc = 0x10FE}},

    // Skips: taken adds 2 more to PC.
    {"3XNN equal skips", 0x200, {0x3542}, {.v = {{5, 0x42}}}, {.pc = 0x204}},
    {"3XNN unequal runs on", 0x200, {0x3542}, {.v = {{5, 0x41}}}, {.pc = 0x202}},
    {"4XNN unequal skips", 0x200, {0x4542}, {.v = {{5, 0x41}}}, {.pc = 0x204}},
    {"4XNN equal runs on", 0x200, {0x4542}, {.v = {{5, 0x42}}}, {.pc = 0x202}},
    {"5XY0 equal skips", 0x200, {0x5120}, {.v = {{1, 7}, {2, 7}}}, {.pc = 0x204}},
    {"5XY1 acts as 5XY0", 0x200, {0x512F}, {.v = {{1, 7}, {2, 7}}}, {.pc = 0x204}},
    {"9XY0 unequal skips", 0x200, {0x9120}, {.v = {{1, 7}, {2, 8}}}, {.pc = 0x204}},
    {"9XY3 acts as 9XY0", 0x200, {0x9123}, {.v = {{1, 7}, {2, 7}}}, {.pc = 0x202}},
    {"skip wraps PC at 0x10000", 0xFFFC, {0x3000}, {.v = {{0, 0}}}, {.pc = 0x0000}},
    {"EX9E tests key VX AND 0xF",
     0x200,
     {0xE19E},
     {.v = {{1, 0x13}}, .keys = {{3, 1}}},
     {.pc = 0x204}},
    {"EX9E released key runs on", 0x200, {0xE19E}, {.v = {{1, 0x13}}}, {.pc = 0x202}},
    {"EXA1 released key skips", 0x200, {0xE1A1}, {.v = {{1, 0x0A}}}, {.pc = 0x204}},
    {"EXA1 pressed key runs on",
     0x200,
     {0xE1A1},
     {.v = {{1, 0x0A}}, .keys = {{0xA, 1}}},
     {.pc = 0x202}},

    // Registers.
    {"6XNN loads", 0x200, {0x6A5C}, {}, {.v = {{0xA, 0x5C}}}},
    {"7XNN wraps and leaves VF",
     0x200,
     {0x7302},
     {.v = {{3, 0xFF}, {0xF, 0x77}}},
     {.v = {{3, 0x01}, {0xF, 0x77}}}},
    {"8XY0 copies", 0x200, {0x8120}, {.v = {{2, 9}, {0xF, 5}}}, {.v = {{1, 9}, {0xF, 5}}}},
    {"8XY1 ors and leaves VF",
     0x200,
     {0x8121},
     {.v = {{1, 0x0F}, {2, 0xF0}, {0xF, 7}}},
     {.v = {{1, 0xFF}, {0xF, 7}}}},
    {"8XY2 ands and leaves VF",
     0x200,
     {0x8122},
     {.v = {{1, 0x3C}, {2, 0x0F}, {0xF, 7}}},
     {.v = {{1, 0x0C}, {0xF, 7}}}},
    {"8XY3 xors and leaves VF",
     0x200,
     {0x8123},
     {.v = {{1, 0x3C}, {2, 0x0F}, {0xF, 7}}},
     {.v = {{1, 0x33}, {0xF, 7}}}},
    {"8XY4 carry", 0x200, {0x8124}, {.v = {{1, 0xFF}, {2, 0x01}}}, {.v = {{1, 0x00}, {0xF, 1}}}},
    {"8XY4 no carry clears VF",
     0x200,
     {0x8124},
     {.v = {{1, 0x10}, {2, 0x01}, {0xF, 1}}},
     {.v = {{1, 0x11}, {0xF, 0}}}},
    {"8FY4 leaves the sum in VF",
     0x200,
     {0x8F24},
     {.v = {{0xF, 0xFF}, {2, 0x01}}},
     {.v = {{0xF, 0x00}}}},
    {"8XF4 adds VF as it was",
     0x200,
     {0x81F4},
     {.v = {{1, 0xFF}, {0xF, 0x02}}},
     {.v = {{1, 0x01}, {0xF, 1}}}},
    {"8XY5 equal gives 0 and VF 1",
     0x200,
     {0x8125},
     {.v = {{1, 9}, {2, 9}}},
     {.v = {{1, 0}, {0xF, 1}}}},
    {"8XY5 borrow", 0x200, {0x8125}, {.v = {{1, 1}, {2, 2}}}, {.v = {{1, 0xFF}, {0xF, 0}}}},
    {"8FY5 leaves flag minus VY", 0x200, {0x8F25}, {.v = {{0xF, 5}, {2, 3}}}, {.v = {{0xF, 0xFE}}}},
    {"8XF5 subtracts the new flag",
     0x200,
     {0x81F5},
     {.v = {{1, 5}, {0xF, 3}}},
     {.v = {{1, 4}, {0xF, 1}}}},
    {"8XY6 shifts VX right, VY untouched",
     0x200,
     {0x8126},
     {.v = {{1, 0x81}, {2, 0x02}}},
     {.v = {{1, 0x40}, {2, 0x02}, {0xF, 1}}}},
    {"8FY6 always leaves VF 0", 0x200, {0x8F26}, {.v = {{0xF, 0xFF}}}, {.v = {{0xF, 0}}}},
    {"8XY7 equal gives 0 and VF 1",
     0x200,
     {0x8127},
     {.v = {{1, 9}, {2, 9}}},
     {.v = {{1, 0}, {0xF, 1}}}},
    {"8XY7 borrow", 0x200, {0x8127}, {.v = {{1, 3}, {2, 2}}}, {.v = {{1, 0xFF}, {0xF, 0}}}},
    {"8FY7 leaves VY minus flag", 0x200, {0x8F27}, {.v = {{0xF, 3}, {2, 5}}}, {.v = {{0xF, 4}}}},
    {"8XF7 sets VX to flag minus VX",
     0x200,
     {0x81F7},
     {.v = {{1, 5}, {0xF, 3}}},
     {.v = {{1, 0xFB}, {0xF, 0}}}},
    {"8XYE shifts VX left",
     0x200,
     {0x812E},
     {.v = {{1, 0x81}, {2, 0x00}}},
     {.v = {{1, 0x02}, {2, 0x00}, {0xF, 1}}}},
    {"8FYE with bit 7 set leaves VF 2", 0x200, {0x8F2E}, {.v = {{0xF, 0x81}}}, {.v = {{0xF, 2}}}},
    {"8FYE with bit 7 clear leaves VF 0", 0x200, {0x8F2E}, {.v = {{0xF, 0x41}}}, {.v = {{0xF, 0}}}},
    {"C0 00 always gives 0", 0x200, {0xC000}, {.v = {{0, 0x55}}}, {.v = {{0, 0}}}},

    // Index register.
    {"ANNN sets I and clears its upper bits", 0x200, {0xA123}, {.i = 0x123456}, {.i = 0x123}},
    {"FX1E passing 0xFFF sets VF",
     0x200,
     {0xF11E},
     {.i = 0xFFF, .v = {{1, 1}, {0xF, 0}}},
     {.i = 0x1000, .v = {{0xF, 1}}}},
    {"FX1E never clears VF",
     0x200,
     {0xF11E},
     {.i = 0x10, .v = {{1, 1}, {0xF, 1}}},
     {.i = 0x11, .v = {{0xF, 1}}}},
    {"FX1E works in 16 bits",
     0x200,
     {0xF11E},
     {.i = 0x12FFFF, .v = {{1, 1}, {0xF, 0}}},
     {.i = 0, .v = {{0xF, 0}}}},
    {"FX29 points at the small glyph", 0x200, {0xF129}, {.v = {{1, 0xA}}}, {.i = 50}},
    {"FX29 uses all 8 bits", 0x200, {0xF129}, {.v = {{1, 0x10}}}, {.i = 80}},
    {"FX30 points at the big glyph", 0x200, {0xF130}, {.v = {{1, 0xA}}}, {.i = 180}},
    {"01NN in mega mode loads 24 bits and skips the word",
     0x400,
     {0x0112, 0x3456},
     {.mega = 1},
     {.pc = 0x404, .i = 0x123456}},
    {"01NN outside mega mode does nothing",
     0x400,
     {0x0112, 0x6A07},
     {.i = 0x200},
     {.pc = 0x402, .i = 0x200}},
    {"01NN outside mega mode: the next word runs on its own",
     0x400,
     {0x0112, 0x6A07},
     {.i = 0x200},
     {.pc = 0x404, .i = 0x200, .v = {{0xA, 7}}},
     2},
    {"a skip over 01NN skips only its first word",
     0x400,
     {0x3000, 0x0112, 0x6A07},
     {.v = {{0, 0}}, .mega = 1},
     {.pc = 0x406, .v = {{0xA, 7}}},
     2},

    // Timers and keys.
    {"FX15 then FX07",
     0x200,
     {0xF315, 0xF407},
     {.v = {{3, 0x42}}},
     {.v = {{4, 0x42}}, .delay = 0x42},
     2},
    {"FX18 sets the sound timer", 0x200, {0xF318}, {.v = {{3, 9}}}, {.sound = 9}},
    {"FX0A takes the lowest pressed key",
     0x200,
     {0xF50A},
     {.keys = {{3, 1}, {7, 1}}},
     {.pc = 0x202, .v = {{5, 3}}, .keys = {{3, 0}, {7, 1}}}},
    {"FX0A with no key runs again",
     0x200,
     {0xF50A},
     {.v = {{5, 0x99}}},
     {.pc = 0x200, .v = {{5, 0x99}}}},

    // Memory transfers.
    {"FX33 stores 2 5 4",
     0x200,
     {0xF133},
     {.i = 0x300, .v = {{1, 254}}},
     {.i = 0x300, .memory = {{0x300, 2}, {0x301, 5}, {0x302, 4}}}},
    {"FX55 with X = F writes 16 bytes, I unchanged",
     0x200,
     {0xFF55},
     {.i = 0x300, .v = {{0, 1}, {14, 15}, {15, 16}}},
     {.i = 0x300, .memory = {{0x300, 1}, {0x30E, 15}, {0x30F, 16}, {0x310, 0}}}},
    {"FX55 with X = 2 writes 3 bytes",
     0x200,
     {0xF255},
     {.i = 0x300, .v = {{2, 9}, {3, 8}}, .memory = {{0x303, 0x77}}},
     {.i = 0x300, .memory = {{0x302, 9}, {0x303, 0x77}}}},
    {"FX65 loads V0 to VX, I unchanged",
     0x200,
     {0xF265},
     {.i = 0x300, .v = {{3, 0x33}}, .memory = {{0x300, 7}, {0x301, 8}, {0x302, 9}}},
     {.i = 0x300, .v = {{0, 7}, {1, 8}, {2, 9}, {3, 0x33}}}},
    {"FX55 at a 24-bit address",
     0x200,
     {0xF055},
     {.i = 0xFFFFFF, .v = {{0, 0xAB}}},
     {.memory = {{0xFFFFFF, 0xAB}}}},
    {"FX75 with X = F saves only V0 to V7",
     0x200,
     {0xFF75},
     {.v = {{0, 1}, {7, 8}, {8, 9}}},
     {.rpl = {{0, 1}, {7, 8}}}},
    {"FX85 with X = 2 restores V0 to V2",
     0x200,
     {0xF285},
     {.v = {{3, 0x44}}, .rpl = {{0, 5}, {1, 6}, {2, 7}, {3, 8}}},
     {.v = {{0, 5}, {1, 6}, {2, 7}, {3, 0x44}}}},

    // The return stack stays inside its 16 entries.
    {"a 16th nested call wraps to entry 0",
     0x300,
     {0x2400},
     {.sp = 15},
     {.pc = 0x400, .sp = 16, .stack = {{0, 0x302}}}},
    {"a return at SP 0 takes entry 0 and wraps SP",
     0x300,
     {0x00EE},
     {.sp = 0, .stack = {{0, 0x0ABC}}},
     {.pc = 0x0ABC, .sp = 0xFF}},
    {"SP keeps 8-bit arithmetic",
     0x300,
     {0x2400},
     {.sp = 0xFF},
     {.pc = 0x400, .sp = 0, .stack = {{0, 0x302}}}},

    // Fetch.
    {"a word at 0xFFFF takes its low byte from address 0",
     0xFFFF,
     {},
     {.memory = {{0xFFFF, 0x60}}},
     {.pc = 1, .v = {{0, 0xF0}}}},
    {"0000 runs through and PC wraps to 0", 0xFFFE, {0x0000}, {}, {.pc = 0}},
};

class InstructionTable : public ::testing::TestWithParam<InstructionCase> {};

// The order matters: the words go in after `apply`, so they win over any memory bytes the row
// gives for the same addresses, and PC is set last.
TEST_P(InstructionTable, GivesTheExpectedState) {
    const InstructionCase& testCase = GetParam();
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    apply(machine, testCase.before);
    // 32 bits wide, so stepping past 0xFFFE gives 0x10000 and does not wrap to 0.
    std::uint32_t address = testCase.address;
    // The row at 0xFFFF has no words and places its single byte through `apply`. The fetch joins
    // that 60 with the F0 that the small font keeps at address 0, so 60F0 loads V0 with F0, and PC
    // goes from 0xFFFF to 1.
    for (std::uint16_t word : testCase.words) {
        rig.placeWords(address, {word});
        address += 2;
    }
    machine.PC = testCase.address;
    // Taken before the run, since the machine changes in place and a failure should show both
    // states.
    const std::string before = describeMachine(machine);
    rig.run(testCase.steps);
    expectFields(machine, testCase.after,
                 std::string(testCase.name) + "\nbefore:\n" + before + "after:\n" +
                     describeMachine(machine));
}

INSTANTIATE_TEST_SUITE_P(Instructions, InstructionTable, ::testing::ValuesIn(instructionCases),
                         [](const ::testing::TestParamInfo<InstructionCase>& paramInfo) {
                             // Test names may hold only letters, digits and underscores, so the
                             // first row becomes "0_2NNN_pushes_the_next_address__00EE_pops_it".
                             // The index in front keeps names apart when two texts turn out equal
                             // after the replacement.
                             std::string name = paramInfo.param.name;
                             for (char& c : name) {
                                 // The cast is needed because isalnum is undefined for a negative
                                 // char.
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return std::to_string(paramInfo.index) + "_" + name;
                         });

} // namespace
} // namespace tinkerloom::test
