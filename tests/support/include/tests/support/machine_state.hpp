// Everything of a machine that an instruction or a load can change, captured so that two
// machines, or one machine before and after, can be compared field by field.
#pragma once

#include "core/machine.hpp"
#include "display/frame_image.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tinkerloom::support {

// A stretch of memory, [begin, end).
using MemoryStretch = std::pair<std::uint32_t, std::uint32_t>;

struct MachineState {
    std::vector<std::uint8_t> memory; // the stretches captured, one after the other
    decltype(Machine::display) display{};
    decltype(Machine::machinePalette) machinePalette{};
    decltype(Machine::rplFlags) rplFlags{};
    decltype(Machine::V) V{};
    decltype(Machine::keys) keys{};
    decltype(Machine::stack) stack{};
    std::uint32_t I = 0;
    std::uint16_t spriteWidth = 0;
    std::uint16_t spriteHeight = 0;
    std::uint16_t PC = 0;
    std::uint8_t delayTimer = 0;
    std::uint8_t soundTimer = 0;
    std::uint8_t SP = 0;
    std::uint8_t scaleX = 0;
    std::uint8_t scaleY = 0;
    std::uint8_t hiresMode = 0;
    std::uint8_t extendedMode = 0;
    std::uint8_t megaMode = 0;
    std::uint16_t opcode = 0;
    decltype(FrameImage::image) image{};
    decltype(FrameImage::palette) palette{};
};

// The machine's state with the memory of `stretches` (the first 64 KiB unless told); the
// frame image is brought up to date with the display first.
MachineState captureMachineState(Machine& machine,
                                 const std::vector<MemoryStretch>& stretches = {{0, 0x10000}});

// The names of the fields in which the two states differ, separated by ", "; empty when they
// are the same. PC and opcode are left out when `withPc` is false.
std::string stateDifferences(const MachineState& one, const MachineState& other,
                             bool withPc = true);

} // namespace tinkerloom::support
