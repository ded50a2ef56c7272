// The instruction mnemonics, the operands each form takes and the words they encode to.
//
//   cls                00E0   clear the screen
//   ret                00EE   return from a subroutine
//   scroll_down n      00CN   scroll_right 00FB, scroll_left 00FC
//   extended_on        00FF   extended_off 00FE (the 128 x 64 mode)
//   mega_on            0011   mega_off 0010 (the MEGA-CHIP mode)
//   exit               00FD   end the program (SUPER-CHIP, XO-CHIP)
//   scroll_up n        00DN   (XO-CHIP, as are the five below)
//   plane n            FN01   select the drawing planes 0 to 15
//   audio              F002   load the audio pattern from I;  pitch vX  FX3A
//   save vX, vY        5XY2   store VX to VY at I;  load vX, vY  5XY3
//   palette count      02NN   load `count` colours (1 to 256) from I; NN = count - 1
//   sprite_width w     03NN   1 to 256;  sprite_height h  04NN, 0 to 255
//   jp addr / jp v0, addr     1NNN / BNNN
//   call addr          2NNN
//   se / sne vX, NN or vX, vY 3XNN 5XY0 / 4XNN 9XY0
//   ld vX, NN | vX, vY | i, addr | i, long addr | i, long16 addr | vX, dt | vX, k | dt, vX |
//      st, vX | f, vX | hf, vX | b, vX | [i], vX | vX, [i] | r, vX | vX, r
//      (long: MEGA-CHIP's 01NN NNNN, 24 bits; long16: XO-CHIP's F000 NNNN)
//   add vX, NN | vX, vY | i, vX;  or, and, xor, sub, subn vX, vY;  shr, shl vX
//   rnd vX, NN         CXNN
//   drw vX, vY, n      DXYN
//   skp vX / sknp vX   EX9E / EXA1
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom::chip8asm {

bool isInstructionMnemonic(std::string_view lowerCaseMnemonic);

// Registers and operand keywords (v0 to vf, i, dt, st, k, f, hf, b, r, long, long16), which cannot
// be used as names.
bool isReservedWord(std::string_view text);

struct InstructionSize {
    std::uint32_t bytes = 0; // 2, or 4 for the 24-bit and 16-bit index loads
    std::string error;       // the operands fit no form of the mnemonic
};

// Decided from the operands' shape alone, before any name has a value.
InstructionSize measureInstruction(std::string_view lowerCaseMnemonic,
                                   const std::vector<std::string>& operands);

struct EncodedInstruction {
    std::vector<std::uint16_t> words;
    std::string error;
};

EncodedInstruction encodeInstruction(std::string_view lowerCaseMnemonic,
                                     const std::vector<std::string>& operands,
                                     const std::map<std::string, std::int64_t>& symbols);

} // namespace tinkerloom::chip8asm
