// The demo's assembler: every instruction form, names, data directives and its errors.
#include "chip8asm/assembler.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tinkerloom::chip8asm {
namespace {

// Runs the assembler on short source texts and compares the result with values written out by
// hand. Each test passes a text to assemble() and reads the returned Assembly: the image bytes,
// the symbols or the list of errors. The larger tests walk a table whose rows are independent
// programs, so a new form or fault is covered by adding a row. bytesOf() keeps expected byte lists
// short by narrowing plain ints, and describeErrors() supplies the text shown when a source that
// should assemble does not.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (int value : values) {
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// Gives one line per error, and an empty string when there are none, so it can be streamed into a
// failure message whatever the outcome. The file name "source" is only a label, as the texts under
// test come from no file.
std::string describeErrors(const Assembly& assembly) {
    std::string text;
    for (const auto& error : assembly.errors) {
        text += formatAssemblyError("source", error) + "\n";
    }
    return text;
}

// The expected code is kept as 16-bit words so that a row reads like the opcode itself. The long
// index loads need two words, the other forms one.
struct InstructionCase {
    const char* source;
    std::vector<std::uint16_t> words;
};

TEST(Chip8Assembler, EncodesEveryInstructionForm) {
    // Some rows pin down encodings that are easy to break. A palette count is stored less one, so
    // 1 gives 00 and 256 gives FF, while a sprite width is stored as its low byte, so 256 gives
    // 00. The values -1 and 255 both become FF in a byte operand, and shr or shl with one register
    // leaves the second register digit 0.
    const std::vector<InstructionCase> cases = {
        {"cls", {0x00E0}},
        {"ret", {0x00EE}},
        {"scroll_down 7", {0x00C7}},
        {"scroll_right", {0x00FB}},
        {"scroll_left", {0x00FC}},
        {"extended_off", {0x00FE}},
        {"extended_on", {0x00FF}},
        {"mega_off", {0x0010}},
        {"mega_on", {0x0011}},
        {"exit", {0x00FD}},
        {"scroll_up 0", {0x00D0}},
        {"scroll_up 15", {0x00DF}},
        {"plane 3", {0xF301}},
        {"plane 0", {0xF001}},
        {"audio", {0xF002}},
        {"pitch vB", {0xFB3A}},
        {"save v2, v9", {0x5292}},
        {"load v9, v2", {0x5923}},
        {"palette 1", {0x0200}},
        {"palette 256", {0x02FF}},
        {"sprite_width 16", {0x0310}},
        {"sprite_width 256", {0x0300}},
        {"sprite_height 0", {0x0400}},
        {"sprite_height 255", {0x04FF}},
        {"jp 0x345", {0x1345}},
        {"jp v0, 0x345", {0xB345}},
        {"call 0xABC", {0x2ABC}},
        {"se v3, 0x42", {0x3342}},
        {"se v3, vE", {0x53E0}},
        {"sne v3, 0x42", {0x4342}},
        {"sne v3, vE", {0x93E0}},
        {"ld v5, 255", {0x65FF}},
        {"ld v5, -1", {0x65FF}},
        {"ld v5, v6", {0x8560}},
        {"ld i, 0xFFF", {0xAFFF}},
        {"ld i, long 0x123456", {0x0112, 0x3456}},
        {"ld i, long16 0xFEDC", {0xF000, 0xFEDC}},
        {"ld v7, dt", {0xF707}},
        {"ld v7, k", {0xF70A}},
        {"ld dt, v7", {0xF715}},
        {"ld st, v7", {0xF718}},
        {"ld f, v7", {0xF729}},
        {"ld hf, v7", {0xF730}},
        {"ld b, v7", {0xF733}},
        {"ld [i], vF", {0xFF55}},
        {"ld vF, [i]", {0xFF65}},
        {"ld r, v7", {0xF775}},
        {"ld v7, r", {0xF785}},
        {"add v1, 2", {0x7102}},
        {"add v1, v2", {0x8124}},
        {"add i, v2", {0xF21E}},
        {"or v1, v2", {0x8121}},
        {"and v1, v2", {0x8122}},
        {"xor v1, v2", {0x8123}},
        {"sub v1, v2", {0x8125}},
        {"shr v1", {0x8106}},
        {"shr v1, v2", {0x8126}},
        {"subn v1, v2", {0x8127}},
        {"shl v1", {0x810E}},
        {"rnd vA, 0x0F", {0xCA0F}},
        {"drw v1, v2, 0", {0xD120}},
        {"drw v1, v2, 15", {0xD12F}},
        {"skp vC", {0xEC9E}},
        {"sknp vC", {0xECA1}},
        {"LD V5, VA", {0x85A0}}, // mnemonics and registers in any case
    };
    // Each source is assembled alone, so the image must hold this one instruction and nothing
    // else.
    for (const auto& [source, words] : cases) {
        std::vector<std::uint8_t> expected;
        for (std::uint16_t word : words) {
            // Words go into the image high byte first: 0x3456 becomes 0x34, 0x56.
            expected.push_back(static_cast<std::uint8_t>(word >> 8));
            expected.push_back(static_cast<std::uint8_t>(word & 0xFF));
        }
        const Assembly assembly = assemble(source);
        // A failed expectation does not end the loop, so one broken form does not hide the others.
        EXPECT_TRUE(assembly.succeeded()) << source << "\n" << describeErrors(assembly);
        EXPECT_EQ(assembly.image, expected) << source;
    }
}

// Each of the first four instructions takes two bytes from 0x200 on, which puts loop at 0x206 and
// picture at 0x208. Comments, blank lines and named numbers take no space. ROW is 8 * 2 - (3 + 1)
// = 12, which checks precedence and brackets together.
TEST(Chip8Assembler, LabelsAndNamedNumbersResolveForwardAndBackward) {
    const Assembly assembly = assemble(R"(
        ; a comment line, then a blank one

        COLUMN = 8
        ROW = COLUMN * 2 - (3 + 1)  ; 12
start:  ld v0, COLUMN
        ld v1, ROW
        ld i, picture               ; forward reference
loop:   jp loop                     ; backward reference
picture:
        .byte picture - start, ROW / 5
    )");
    // Stops here on failure, because the symbol lookups below need a source that assembled.
    ASSERT_TRUE(assembly.succeeded()) << describeErrors(assembly);
    EXPECT_EQ(assembly.symbols.at("start"), 0x200);
    EXPECT_EQ(assembly.symbols.at("loop"), 0x206);
    EXPECT_EQ(assembly.symbols.at("picture"), 0x208);
    EXPECT_EQ(assembly.symbols.at("ROW"), 12);
    // The last two bytes come from expressions: picture - start is 0x208 - 0x200 = 8, and ROW / 5
    // is 12 / 5, which drops the remainder and gives 2.
    EXPECT_EQ(assembly.image, bytesOf({0x60, 0x08, 0x61, 0x0C, 0xA2, 0x08, 0x12, 0x06, 8, 2}));
}

// Expected data is held as bytes, not words, since a directive may produce an odd number of them.
struct DataCase {
    const char* source;
    std::vector<std::uint8_t> bytes;
};

TEST(Chip8Assembler, DataDirectivesLayOutBytes) {
    // Gaps are filled with zeros: after one byte at 0x200 the next address is 0x201, so both .org
    // 0x204 and .align 4 add three. At 0x200 itself .align 2 adds nothing. In .bits, '#' and 'X'
    // both set a bit and the leftmost character is the highest bit, so "X......X" is 0x81. In
    // .pixels, '.' gives 1 and the hex digit F gives 15 + 1 = 16.
    const std::vector<DataCase> cases = {
        {".byte 1, 0xFF, -1, 0b101", bytesOf({1, 0xFF, 0xFF, 5})},
        {".word 0x1234, 7", bytesOf({0x12, 0x34, 0, 7})},
        {".long 0xFF2B446D", bytesOf({0xFF, 0x2B, 0x44, 0x6D})}, // a colour: A, R, G, B
        {".bits \"#.#.#.#.\", \"X......X\"", bytesOf({0xAA, 0x81})},
        {".bits \"########........\"", bytesOf({0xFF, 0x00})},
        {".pixels \".1F\", \"a\"", bytesOf({1, 2, 16, 11})}, // palette index + 1
        {".fill 3, 0x7E", bytesOf({0x7E, 0x7E, 0x7E})},
        {".byte 9\n.org 0x204\n.byte 8", bytesOf({9, 0, 0, 0, 8})},
        {".byte 9\n.align 4\n.byte 8", bytesOf({9, 0, 0, 0, 8})},
        {".align 2\n.byte 8", bytesOf({8})},
    };
    for (const auto& [source, bytes] : cases) {
        const Assembly assembly = assemble(source);
        EXPECT_TRUE(assembly.succeeded()) << source << "\n" << describeErrors(assembly);
        EXPECT_EQ(assembly.image, bytes) << source;
    }
}

TEST(Chip8Assembler, LongIndexLoadReachesDataAboveTheTwelveBitRange) {
    // The label lies at 0x10000, beyond the 0xFFF that a plain "ld i" can hold, and is used before
    // it is defined.
    const Assembly assembly = assemble("ld i, long far\n.org 0x10000\nfar: .byte 0xAB");
    ASSERT_TRUE(assembly.succeeded()) << describeErrors(assembly);
    // The image runs from 0x200 up to and including 0x10000, hence the + 1: 65025 bytes. This must
    // hold before the bytes are indexed below.
    ASSERT_EQ(assembly.image.size(), 0x10000u - 0x200u + 1u);
    // The address is split over the two words: its top byte 01 follows the opcode byte 01, and its
    // low 16 bits, here 0000, fill the second word.
    EXPECT_EQ(assembly.image[0], 0x01);
    EXPECT_EQ(assembly.image[1], 0x01);
    EXPECT_EQ(assembly.image[2], 0x00);
    EXPECT_EQ(assembly.image[3], 0x00);
    EXPECT_EQ(assembly.image.back(), 0xAB);
}

// Lines count from 1. Only a part of the message is compared, so the wording around it can change
// without breaking the row.
struct ErrorCase {
    const char* source;
    int line;
    const char* messagePart;
};

TEST(Chip8Assembler, ReportsEachFaultWithItsLine) {
    // The line is where the fault is noticed: blank lines count, a label out of reach is reported
    // where it is used, and a duplicate at its second definition. The limits are tested just past
    // their edge, such as 0x1000 for 12 bits and 16 for a four-bit operand. A named number may use
    // only names defined above it, unlike the operand of an instruction, which may look ahead.
    const std::vector<ErrorCase> cases = {
        {"cls\njpp 0x200", 2, "unknown instruction 'jpp'"},
        {"ld dt, 5", 1, "'ld' does not take the operands 'dt, 5'"},
        {"ld v1", 1, "its forms are 'ld vX, byte'"},
        {"\n\nld v1, 256", 3, "outside a byte"},
        {"ld i, far\n.org 0x1000\nfar: cls", 1, "does not fit in 12 bits"},
        {"ld i, long 0x1000000", 1, "does not fit in 24 bits"},
        {"ld i, long16 0x10000", 1, "does not fit in 16 bits"},
        {"plane 16", 1, "outside 0 to 15"},
        {"scroll_up 16", 1, "outside 0 to 15"},
        {"drw v0, v1, 16", 1, "outside 0 to 15"},
        {"scroll_down 16", 1, "outside 0 to 15"},
        {"palette 0", 1, "outside 1 to 256 colours"},
        {"palette 49", 1, "0230 clears the screen"},
        {"sprite_width 0", 1, "outside 1 to 256"},
        {"sprite_height 256", 1, "outside 0 to 255"},
        {"jp v1, 0x300", 1, "'jp' does not take the operands"},
        {"cls\njp nowhere", 2, "unknown name 'nowhere'"},
        {"a: cls\na: cls", 2, "'a' is defined twice"},
        {"vA: cls", 1, "cannot be a name"},
        {"dt = 3", 1, "cannot be a name"},
        {"X = LATER\nLATER = 1", 1, "only names defined above"},
        {".bits \"#.#\"", 1, "not a multiple of 8"},
        {".bits \"#.#.#.#o\"", 1, "not 'o'"},
        {".bits #.#.#.#.", 1, "in double quotes"},
        {".pixels \"..G\"", 1, "not 'G'"},
        {".byte 300", 1, "too large for '.byte'"},
        {".byte", 1, "needs at least one value"},
        {".word 1, , 2", 1, "operand is missing"},
        {".byte 4\n.org 0x200", 2, "before the current address"},
        {".frobnicate 1", 1, "unknown directive '.frobnicate'"},
        {"ld v0, 1 +", 1, "a value is missing"},
        {"ld v0, (1", 1, "'(' is not closed"},
        {"ld v0, 0x1G", 1, "'G' is not a digit"},
        {"ld v0, 4 / 0", 1, "division by zero"},
        // 2^40 * 2^40 is 2^80, beyond int64: refused before it is multiplied (it used to
        // wrap to 0 and assemble).
        {"ld v0, 0x10000000000 * 0x10000000000", 1, "too large"},
        {"ld v0, -0x10000000000 * 0x10000000000", 1, "too large"},
        {".bits \"#.#.#.#.", 1, "string is not closed"},
        {"123", 1, "expected an instruction"},
    };
    for (const auto& [source, line, messagePart] : cases) {
        const Assembly assembly = assemble(source);
        // Fatal, because errors.front() below needs at least one error. The rows after a failing
        // one are then not run.
        ASSERT_FALSE(assembly.succeeded()) << source;
        // A source with a fault must leave no partial image behind.
        EXPECT_TRUE(assembly.image.empty()) << source;
        EXPECT_EQ(assembly.errors.front().line, line) << source;
        EXPECT_NE(assembly.errors.front().message.find(messagePart), std::string::npos)
            << source << "\n  got: " << assembly.errors.front().message;
    }
}

TEST(Chip8Assembler, ReportsEveryFaultyLineNotJustTheFirst) {
    const Assembly assembly = assemble("jp nowhere\ncls\nfoo\nld v0, 999");
    // The exact count also catches one fault being reported twice, and it guards the indexing
    // below.
    ASSERT_EQ(assembly.errors.size(), 3u) << describeErrors(assembly);
    EXPECT_EQ(assembly.errors[0].line, 1);
    EXPECT_EQ(assembly.errors[1].line, 3);
    EXPECT_EQ(assembly.errors[2].line, 4);
    // The file name is passed in by the caller when the error is formatted.
    EXPECT_EQ(formatAssemblyError("demo.asm", assembly.errors[1]),
              "demo.asm:3: unknown instruction 'foo'");
}

} // namespace
} // namespace tinkerloom::chip8asm
