// A reference of the drawing: display memory and frame image as the rules define them, kept
// beside a real machine and moved on by every instruction it executes, written plainly (pixel
// by pixel, block by block, a snapshot for every scroll) without regard to speed. The display
// engine may work however it likes; after each instruction its display memory, its frame
// image as presented and VF after a sprite must be these.
#pragma once

#include "core/machine.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace tinkerloom {
class RecordingPresenter;
}

namespace tinkerloom::reference {

struct ReferenceScreen {
    std::array<std::uint8_t, displaySize> display{}; // column by column, as the machine's
    std::array<std::uint32_t, displaySize> image{};  // row by row, grey texels
};

// What an instruction reads, taken before it runs.
struct InstructionView {
    std::uint16_t address = 0;
    std::uint16_t word = 0;
    std::array<std::uint8_t, 16> V{};
    std::uint32_t I = 0;
    std::uint8_t hiresMode = 0;
    std::uint8_t extendedMode = 0;
    std::uint8_t megaMode = 0;
    std::uint8_t megaSmooth = 0;
    std::uint16_t spriteWidth = 0;
    std::uint16_t spriteHeight = 0;
    std::uint64_t presentCount = 0;
    RuleSet rules{};            // the machine's rules
    std::uint8_t planeMask = 1; // XO-CHIP's selected planes
    // A draw that waits for the display has drawn once the machine has moved past it.
    bool drawWaited = false;
};

// The word an instruction at `address` is: big-endian, the byte after 0xFFFF is address 0.
std::uint16_t wordAt(const Machine& machine, std::uint16_t address);

// True for the instructions that may change display memory or frame image.
bool drawsOrClears(std::uint16_t word);

class DrawingChecker {
public:
    // Starts from what the machine shows now: its display memory, and its frame image as the
    // presenter last received it (which, right after reset, is the whole image).
    DrawingChecker(const Machine& machine, const RecordingPresenter& presenter);

    // Call right before executeInstruction.
    void beforeInstruction(const Machine& machine, const RecordingPresenter& presenter);

    // Call right after it: moves the reference on by the instruction and compares. Display
    // memory and VF are compared after every instruction that draws or clears, or after any
    // when `everyInstruction`; a presentation made during the instruction must show the
    // reference image of its moment. Returns what differs, or an empty string.
    std::string afterInstruction(const Machine& machine, const RecordingPresenter& presenter,
                                 bool everyInstruction);

    // Compares a frame image that has been brought up to date (for a presentation, or by the
    // caller) with the reference image.
    std::string compareImage(const std::array<std::uint32_t, displaySize>& image,
                             const char* what) const;

    // Compares the display memory with the reference.
    std::string compareDisplay(const Machine& machine) const;

    const ReferenceScreen& screen() const { return reference; }

private:
    ReferenceScreen reference;
    InstructionView view;
};

// Applies one instruction, seen before it ran, to the reference; returns the VF that a
// sprite leaves (0 for anything else).
std::uint8_t applyInstruction(ReferenceScreen& screen, const InstructionView& view,
                              const Machine& machine);

} // namespace tinkerloom::reference
