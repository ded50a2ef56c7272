#include "core/display_engine.hpp"
#include "core/instructions.hpp"
#include "core/machine.hpp"

namespace tinkerloom {

void reset(Machine& machine) {
    machine.display.fill(0);
    machine.uniformGrid = BlockGrid::lores;
    machine.V.fill(0);
    machine.rplFlags.fill(0);
    machine.xoFlags.fill(0);
    machine.audioPattern.fill(0);
    machine.planeMask = 1;
    machine.pitch = 64;
    machine.drawWaiting = 0;
    machine.keys.fill(0);
    machine.stack.fill(0);
    machine.I = programStart;
    machine.PC = programStart;
    machine.SP = 0;
    machine.delayTimer.store(0, std::memory_order_relaxed);
    machine.soundTimer.store(0, std::memory_order_relaxed);
    // The 64 x 32 mode.
    machine.hiresMode = 0;
    machine.extendedMode = 0;
    machine.megaMode = 0;
    machine.scaleX = 4;
    machine.scaleY = 6;
    seedRandom(machine, machine.calendarClock());
    clearFrame(machine);
    // Out of mega mode Mega Smooth has no say: the blank frame is always presented.
    presentFrame(machine, machine.vsync);
}

} // namespace tinkerloom
