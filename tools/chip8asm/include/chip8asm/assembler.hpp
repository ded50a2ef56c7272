// A small assembler for the machine's instruction words, so that programs we ship (the demo)
// live in the repository as readable, commented source.
//
// One statement per line; ';' starts a comment.
//
//   label:                      marks the address of what follows
//   NAME = expression           names a number (only names defined above may be used)
//   ld v3, 0x20                 an instruction (mnemonics and registers in any case)
//   .byte 1, 2, 0xFF            data: .byte, .word (big-endian), .long (32-bit big-endian)
//   .bits "##..##.."            1-bit sprite rows: '#' or 'X' lit, '.' dark, 8 per byte
//   .pixels "..1122.."          MEGA-CHIP sprite bytes: palette index per character,
//                               '.' or a hex digit 0 to F, stored as index + 1
//   .fill count, value          `count` copies of a byte
//   .org address                continue at a later address, padding with zeros
//   .align n                    pad with zeros to a multiple of n
//
// Expressions: decimal, 0x hexadecimal and 0b binary numbers, names, + - * / and brackets.
// The image starts at 0x200, where the machine loads it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom::chip8asm {

inline constexpr std::uint32_t imageOrigin = 0x200;
inline constexpr std::uint32_t largestImage = 0x1FFFE00;

struct AssemblyError {
    int line = 0; // 1-based line of the source
    std::string message;
};

struct Assembly {
    std::vector<std::uint8_t> image;             // the bytes from imageOrigin on
    std::map<std::string, std::int64_t> symbols; // labels (addresses) and named numbers
    std::vector<AssemblyError> errors;           // in line order; empty when assembled

    bool succeeded() const { return errors.empty(); }
};

Assembly assemble(std::string_view source);

// "demo.asm:12: unknown instruction 'jpp'"
std::string formatAssemblyError(std::string_view sourceName, const AssemblyError& error);

} // namespace tinkerloom::chip8asm
