// The text of the instructions in memory, in the syntax of Tinkerloom's assembler
// (tools/chip8asm), so that what the debugger shows assembles back to the same bytes. It
// follows the rule set in force: a word that the rule set's dispatch does not have is data
// (`.word 0x5121`), XO-CHIP's F000 NNNN is `ld i, long16 0xNNNN` and MEGA-CHIP's 01NN NNNN
// `ld i, long 0xNNNNNN` (four bytes each), MEGA-CHIP's 02NN to 04NN are `palette`,
// `sprite_width` and `sprite_height`. The one instruction with no form of its own, MEGA-CHIP's
// 0230 (a clear in every mode), is `.word 0x0230 ; cls in every mode`; BNNN under rules that
// jump to XNN + VX says so after a `;`.
//
// Registers are written v0 to vF, bytes 0xNN, addresses 0xNNN, counts in decimal.
#pragma once

#include "core/rule_set.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tinkerloom {

struct Machine;

struct DisassembledLine {
    std::uint32_t address = 0;
    std::uint32_t size = 2; // bytes: 2, 4 for the long index loads, 1 for a last lone byte
    std::string text;       // "ld v3, 0x10", ".word 0x5121", ".byte 0x12"

    friend bool operator==(const DisassembledLine&, const DisassembledLine&) = default;
};

// The line at `address` of `bytes`, whose first byte lies at `origin`. A long index load whose
// second word lies past the bytes is data; so is the first word at the last byte (`.byte`).
// An address outside the bytes has no line: size 0 and no text.
DisassembledLine disassembleAt(std::span<const std::uint8_t> bytes, std::uint32_t origin,
                               std::uint32_t address, const RuleSet& rules);

// A whole program image, loaded at 0x200, line after line from its first byte to its last.
std::vector<DisassembledLine> disassembleProgram(std::span<const std::uint8_t> program,
                                                 const RuleSet& rules);

// The lines' texts, one a line, each ended by a newline: what tools/chip8asm takes back.
std::string listingText(const std::vector<DisassembledLine>& lines);

// The lines around `center` in the machine's first 64 KiB (where PC reaches), by the rules in
// force: up to `before` lines before it, the line at it, and up to `after` after it. Lines are
// laid from some way before `center` so that one of them starts there: a four-byte line that
// would cover it is shown as its first word (`.word`).
std::vector<DisassembledLine> linesAround(const Machine& machine, std::uint16_t center,
                                          unsigned before, unsigned after);

} // namespace tinkerloom
