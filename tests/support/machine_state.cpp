/*
 * Takes a snapshot of a machine as a plain MachineState and names the fields in which two
 * snapshots differ. A test captures one state from each run it wants to compare, then checks that
 * stateDifferences returns an empty string. The chosen memory stretches must be the same for both
 * captures, as they are stored without their addresses.
 */
#include "tests/support/machine_state.hpp"

#include "display/image_upkeep.hpp"

namespace tinkerloom::support {

MachineState captureMachineState(Machine& machine, const std::vector<MemoryStretch>& stretches) {
    // This comes before the copying, so whatever it changes in the machine or its frame is already
    // in the snapshot.
    updateFrameImage(machine);
    MachineState state;
    // Stretches are half-open and joined in the order given. {0, 16} and {32, 48} give 32 bytes,
    // with address 32 at position 16.
    for (const auto& [begin, end] : stretches) {
        state.memory.insert(state.memory.end(), machine.memory.begin() + begin,
                            machine.memory.begin() + end);
    }
    state.display = machine.display;
    state.machinePalette = machine.machinePalette;
    state.rplFlags = machine.rplFlags;
    state.V = machine.V;
    state.keys = machine.keys;
    state.stack = machine.stack;
    state.I = machine.I;
    state.spriteWidth = machine.spriteWidth;
    state.spriteHeight = machine.spriteHeight;
    state.PC = machine.PC;
    state.delayTimer = machine.delayTimer.load();
    state.soundTimer = machine.soundTimer.load();
    state.SP = machine.SP;
    state.scaleX = machine.scaleX;
    state.scaleY = machine.scaleY;
    state.hiresMode = machine.hiresMode;
    state.extendedMode = machine.extendedMode;
    state.megaMode = machine.megaMode;
    state.opcode = machine.opcode;
    state.image = machine.frame->image;
    state.palette = machine.frame->palette;
    return state;
}

std::string stateDifferences(const MachineState& one, const MachineState& other, bool withPc) {
    std::string differences;
    // Appends the field's name on a mismatch, with a comma before it unless it is the first,
    // giving for example "V, SP".
    const auto compare = [&](const auto& a, const auto& b, const char* name) {
        if (!(a == b)) {
            differences += (differences.empty() ? "" : ", ") + std::string(name);
        }
    };
    compare(one.memory, other.memory, "memory");
    compare(one.display, other.display, "display");
    compare(one.machinePalette, other.machinePalette, "machinePalette");
    compare(one.rplFlags, other.rplFlags, "rplFlags");
    compare(one.V, other.V, "V");
    compare(one.keys, other.keys, "keys");
    compare(one.stack, other.stack, "stack");
    compare(one.I, other.I, "I");
    compare(one.spriteWidth, other.spriteWidth, "spriteWidth");
    compare(one.spriteHeight, other.spriteHeight, "spriteHeight");
    // PC and opcode are left out on request, for runs that may stop at different places with
    // otherwise equal state.
    if (withPc) {
        compare(one.PC, other.PC, "PC");
        compare(one.opcode, other.opcode, "opcode");
    }
    compare(one.delayTimer, other.delayTimer, "delayTimer");
    compare(one.soundTimer, other.soundTimer, "soundTimer");
    compare(one.SP, other.SP, "SP");
    compare(one.scaleX, other.scaleX, "scaleX");
    compare(one.scaleY, other.scaleY, "scaleY");
    compare(one.hiresMode, other.hiresMode, "hiresMode");
    compare(one.extendedMode, other.extendedMode, "extendedMode");
    compare(one.megaMode, other.megaMode, "megaMode");
    compare(one.image, other.image, "the frame image");
    compare(one.palette, other.palette, "the frame palette");
    return differences;
}

} // namespace tinkerloom::support
