// The disassembly's text of each instruction form under the rule sets that have it, the words
// a rule set lacks shown as data, the ends of an image, and the lines laid around PC.
#include "core/rule_set.hpp"
#include "debugger/disassembly.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace tinkerloom::test {
namespace {

// Checks the disassembler at two levels: single instructions and whole programs given as bytes,
// then lines laid around an address in a machine's memory. Words written as 16-bit numbers are
// split into bytes, high byte first, and read under the default rule set of a platform, because
// the same word can be an instruction on one platform and data on another. The machine tests apply
// a rule set to the machine before asking for lines, since linesAround is given no rule set of its
// own. Expected texts are exact, including the notes after a semicolon.
std::vector<std::uint8_t> bytesOf(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t word : words) {
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        bytes.push_back(static_cast<std::uint8_t>(word));
    }
    return bytes;
}

// The first 0x200 is the address of the image's first byte and the second the address to read, so
// this gives the text of the first instruction only. An instruction of four bytes needs both of
// its words in the list.
std::string textAt0x200(Platform platform, const std::vector<std::uint16_t>& words) {
    const std::vector<std::uint8_t> bytes = bytesOf(words);
    return disassembleAt(bytes, 0x200, 0x200, defaultRuleSet(platform)).text;
}

TEST(Disassembly, EveryFormUnderARuleSetThatHasIt) {
    // The words are a list because some instructions take two: 0x0112 with 0x3456 reads as one
    // load of 0x123456, the low byte of the first word giving the top of the address.
    struct Case {
        Platform platform;
        std::vector<std::uint16_t> words;
        const char* text;
    };
    using enum Platform;
    // Some rows fix special readings: a zero byte in sprite_width means 256, while a zero in
    // sprite_height stays 0. 0xB123 is the same jump under chip8 and chip48, but chip48 gets a
    // note that v1 is added. 0x0230 is shown as a data word with its effect only in a note.
    const std::vector<Case> cases = {
        {chip8, {0x00E0}, "cls"},
        {chip8, {0x00EE}, "ret"},
        {superChip11, {0x00C7}, "scroll_down 7"},
        {xoChip, {0x00D3}, "scroll_up 3"},
        {superChip11, {0x00FB}, "scroll_right"},
        {superChip11, {0x00FC}, "scroll_left"},
        {superChip10, {0x00FD}, "exit"},
        {superChip10, {0x00FE}, "extended_off"},
        {superChip10, {0x00FF}, "extended_on"},
        {megaChip, {0x0010}, "mega_off"},
        {megaChip, {0x0011}, "mega_on"},
        {megaChip, {0x0112, 0x3456}, "ld i, long 0x123456"},
        {megaChip, {0x02FF}, "palette 256"},
        {megaChip, {0x0230}, ".word 0x0230 ; cls in every mode"},
        {megaChip, {0x0300}, "sprite_width 256"},
        {megaChip, {0x0310}, "sprite_width 16"},
        {megaChip, {0x0400}, "sprite_height 0"},
        {chip8, {0x1ABC}, "jp 0xABC"},
        {chip8, {0x2ABC}, "call 0xABC"},
        {chip8, {0x3A0F}, "se vA, 0x0F"},
        {chip8, {0x4A0F}, "sne vA, 0x0F"},
        {chip8, {0x5AB0}, "se vA, vB"},
        {xoChip, {0x5AB2}, "save vA, vB"},
        {xoChip, {0x5AB3}, "load vA, vB"},
        {chip8, {0x6AFF}, "ld vA, 0xFF"},
        {chip8, {0x7A01}, "add vA, 0x01"},
        {chip8, {0x8AB0}, "ld vA, vB"},
        {chip8, {0x8AB1}, "or vA, vB"},
        {chip8, {0x8AB2}, "and vA, vB"},
        {chip8, {0x8AB3}, "xor vA, vB"},
        {chip8, {0x8AB4}, "add vA, vB"},
        {chip8, {0x8AB5}, "sub vA, vB"},
        {chip8, {0x8AB6}, "shr vA, vB"},
        {chip8, {0x8AB7}, "subn vA, vB"},
        {chip8, {0x8ABE}, "shl vA, vB"},
        {chip8, {0x9AB0}, "sne vA, vB"},
        {chip8, {0xA123}, "ld i, 0x123"},
        {chip8, {0xB123}, "jp v0, 0x123"},
        {chip48, {0xB123}, "jp v0, 0x123 ; to 0x123 + v1"},
        {chip8, {0xCA7F}, "rnd vA, 0x7F"},
        {chip8, {0xDAB0}, "drw vA, vB, 0"},
        {chip8, {0xDABF}, "drw vA, vB, 15"},
        {chip8, {0xEA9E}, "skp vA"},
        {chip8, {0xEAA1}, "sknp vA"},
        {xoChip, {0xF000, 0xFEDC}, "ld i, long16 0xFEDC"},
        {xoChip, {0xF301}, "plane 3"},
        {xoChip, {0xF002}, "audio"},
        {xoChip, {0xFA3A}, "pitch vA"},
        {chip8, {0xFA07}, "ld vA, dt"},
        {chip8, {0xFA0A}, "ld vA, k"},
        {chip8, {0xFA15}, "ld dt, vA"},
        {chip8, {0xFA18}, "ld st, vA"},
        {chip8, {0xFA1E}, "add i, vA"},
        {chip8, {0xFA29}, "ld f, vA"},
        {superChip11, {0xFA30}, "ld hf, vA"},
        {chip8, {0xFA33}, "ld b, vA"},
        {chip8, {0xFA55}, "ld [i], vA"},
        {chip8, {0xFA65}, "ld vA, [i]"},
        {superChip11, {0xF775}, "ld r, v7"},
        {superChip11, {0xF785}, "ld v7, r"},
    };
    for (const Case& test : cases) {
        // The platform is named on failure because the same word can appear under two of them with
        // different texts.
        EXPECT_EQ(textAt0x200(test.platform, test.words), test.text) << shortName(test.platform);
    }
}

// What a rule set's dispatch does not have is data, however another rule set reads it.
TEST(Disassembly, WordsTheRuleSetLacksAreData) {
    struct Case {
        Platform platform;
        std::uint16_t word;
    };
    using enum Platform;
    // Many of these are instructions elsewhere: 0x00FF is extended_on under superChip10 and 0xF301
    // is plane 3 under xoChip. Others differ from an instruction in one digit: 0xF100 is data
    // under xoChip although 0xF000 starts a long load there.
    const std::vector<Case> cases = {
        {chip8, 0x00FF},      {chip8, 0x00C1},    {superChip11, 0x00D1}, {superChip11, 0x5AB2},
        {megaChip, 0x00FD},   {megaChip, 0xF000}, {xoChip, 0x0112},      {xoChip, 0x0230},
        {chip8, 0xF030},      {chip8, 0xF075},    {chip8, 0xF301},       {superChip11, 0xF002},
        {tinkerloom, 0x0500}, {chip8, 0x5AB1},    {chip8, 0x8AB8},       {chip8, 0xEA9F},
        {xoChip, 0xF100},     {xoChip, 0xF102},   {chip8, 0x0123},       {chip8, 0xFAFF},
    };
    for (const Case& test : cases) {
        // The text takes 12 characters and the terminating null, so 16 bytes are enough. Leading
        // zeros are kept, as in 0x00FF.
        char expected[16];
        std::snprintf(expected, sizeof expected, ".word 0x%04X", unsigned{test.word});
        // The second word makes sure that a word such as 0xF000 is data because the rule set lacks
        // it, not because its operand is cut off. The size of 2 checked below shows that this
        // second word was not taken in.
        const std::vector<std::uint8_t> bytes = bytesOf({test.word, 0x1234});
        const DisassembledLine line =
            disassembleAt(bytes, 0x200, 0x200, defaultRuleSet(test.platform));
        EXPECT_EQ(line.text, expected) << shortName(test.platform);
        EXPECT_EQ(line.size, 2u) << expected;
    }
}

TEST(Disassembly, TheEndOfAProgramCutsLongLoadsAndLoneBytes) {
    // Five bytes from 0x200 end at 0x204. The long load at 0x202 would need bytes up to 0x205, so
    // its first word becomes data and the byte left over gets a line of its own.
    const std::vector<std::uint8_t> program = {0x60, 0x01, 0xF0, 0x00, 0x12};
    const std::vector<DisassembledLine> lines =
        disassembleProgram(program, defaultRuleSet(Platform::xoChip));
    const std::vector<DisassembledLine> expected = {
        {0x200, 2, "ld v0, 0x01"}, {0x202, 2, ".word 0xF000"}, {0x204, 1, ".byte 0x12"}};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(listingText(lines), "ld v0, 0x01\n.word 0xF000\n.byte 0x12\n");
    // One address just before the image, one just past its five bytes, and the largest 32-bit
    // value. Each gives back its address with size 0 and no text.
    for (const std::uint32_t outside : {0x1FFu, 0x205u, 0xFFFFFFFFu}) {
        EXPECT_EQ(disassembleAt(program, 0x200, outside, defaultRuleSet(Platform::xoChip)),
                  (DisassembledLine{outside, 0, ""}))
            << outside;
    }
}

// The reference is bound to the rig's machine, so rig has to be declared first: members are
// initialised in order of declaration.
struct LinesAroundPc : ::testing::Test {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;

    std::vector<std::uint32_t> addresses(const std::vector<DisassembledLine>& lines) {
        std::vector<std::uint32_t> result;
        for (const DisassembledLine& line : lines) {
            result.push_back(line.address);
        }
        return result;
    }
};

TEST_F(LinesAroundPc, GivesTheLinesBeforeAndAfter) {
    applyRuleSet(machine, defaultRuleSet(Platform::chip8)); // no four-byte lines in the fonts
    rig.placeWords(0x200, {0x6001, 0x6102, 0x6203, 0x6304, 0x6405});
    // Two lines before, the line at 0x204 itself and two after make five, so index 2 is the line
    // at the given address.
    const auto lines = linesAround(machine, 0x204, 2, 2);
    EXPECT_EQ(addresses(lines), (std::vector<std::uint32_t>{0x200, 0x202, 0x204, 0x206, 0x208}));
    EXPECT_EQ(lines[2].text, "ld v2, 0x03");
    EXPECT_EQ(addresses(linesAround(machine, 0x002, 3, 0)),
              (std::vector<std::uint32_t>{0x000, 0x002}))
        << "nothing before memory's start";
    // The 0x204 bytes below the address hold 0x102 lines of two bytes, and the line at the address
    // makes 0x103. The huge count is cut to what exists.
    EXPECT_EQ(linesAround(machine, 0x204, 0xFFFFFFFFu, 0).size(), 0x103u) << "all from 0";
    // The line after 0xFFFE would start at 0x10000, which no longer fits in 16 bits, so none of
    // the five asked for is given.
    const auto last = linesAround(machine, 0xFFFE, 0, 5);
    EXPECT_EQ(addresses(last), (std::vector<std::uint32_t>{0xFFFE})) << "nor after PC's reach";
}

// Under XO-CHIP F000 NNNN takes four bytes: a line laid from before PC may cover it, and is cut
// there so that a line starts at PC.
TEST_F(LinesAroundPc, AFourByteLineCoveringPcShowsItsFirstWord) {
    applyRuleSet(machine, defaultRuleSet(Platform::xoChip));
    // F000 lands at 0x1FE, and as a long load it would run to 0x201, over the line that must start
    // at 0x200.
    rig.placeWords(0x1FC, {0x6001, 0xF000, 0x6203, 0x6304});
    const auto split = linesAround(machine, 0x200, 2, 1);
    EXPECT_EQ(addresses(split), (std::vector<std::uint32_t>{0x1FC, 0x1FE, 0x200, 0x202}));
    EXPECT_EQ(split[1].text, ".word 0xF000");
    EXPECT_EQ(split[1].size, 2u);
    EXPECT_EQ(split[2].text, "ld v2, 0x03");

    // Now F000 stands at 0x200 itself and keeps its four bytes, so the next line starts at 0x204
    // and 0x6304 is its operand.
    rig.placeWords(0x1FC, {0x6001, 0x6001, 0xF000, 0x6304, 0x6405});
    const auto whole = linesAround(machine, 0x200, 1, 1);
    EXPECT_EQ(addresses(whole), (std::vector<std::uint32_t>{0x1FE, 0x200, 0x204}));
    EXPECT_EQ(whole[1].text, "ld i, long16 0x6304");
}

} // namespace
} // namespace tinkerloom::test
