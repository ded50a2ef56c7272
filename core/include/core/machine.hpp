// The emulated machine: one record holding memory, the processor's registers, display memory
// and modes, the XO-CHIP state, the clock fields, the user settings and the dispatch tables,
// in sections (see core/machine_fields.hpp for the list that names them all).
#pragma once

#include "core/machine_memory.hpp"
#include "core/rule_set.hpp"

#include <array>
#include <atomic>
#include <cstdint>

namespace tinkerloom {

struct Machine;
struct FrameImage;
class Presenter;

// Every instruction is a handler that works on the machine.
using OpHandler = void (*)(Machine&);

inline constexpr std::uint32_t memorySize = MachineMemory::byteCount; // 32 MiB
inline constexpr std::uint16_t programStart = 0x200;       // load address, PC and I after reset
inline constexpr std::uint32_t maxProgramSize = 0x1FFFE00; // memorySize - programStart

inline constexpr int displayWidth = 256;
inline constexpr int displayHeight = 192;
inline constexpr int displaySize = displayWidth * displayHeight;

// Bands of eight display rows, by which Machine::staleImageGroups notes what lags behind.
inline constexpr unsigned imageBandCount = displayHeight / 8;

inline constexpr std::uint16_t standardFontAddress = 0;
inline constexpr std::uint16_t bigFontAddress = 80;

// Block grids of the display, from the finest to the coarsest: every block of a grid is made
// of whole blocks of each grid before it.
enum class BlockGrid : std::uint8_t {
    pixel, // 1 x 1 display pixels (256 x 192)
    cell,  // 2 x 3 (128 x 64)
    hires, // 4 x 3 (64 x 64)
    lores, // 4 x 6 (64 x 32)
};

// Returns the calendar time in whole seconds; reset reseeds the random generator from it.
using CalendarClock = std::int64_t (*)();
std::int64_t readSystemCalendarSeconds();

struct Machine {
    // Fills the four dispatch tables and places both fonts in memory. Drawing goes into
    // `frame`; presentations and palette transfers are requested from `presenter`.
    Machine(FrameImage& frame, Presenter& presenter);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The fields come in sections, each a run of fields between two markers; machineFields
    // (core/machine_fields.hpp) lists them all in this order, with their names and sections,
    // for the tools that read the record as a whole. A field added here goes into that list
    // too: the build stops until it does.

    // ---- Memory ---------------------------------------------------------------------------------
    MachineMemory memory;

    // ---- Processor: registers, return stack, timers, keypad -------------------------------------
    std::array<std::uint8_t, 16> V{};
    std::uint32_t I = 0;
    std::uint16_t PC = 0;
    std::uint16_t opcode = 0;
    std::uint8_t SP = 0;
    std::atomic<std::uint8_t> delayTimer{0};
    std::atomic<std::uint8_t> soundTimer{0};
    std::array<std::uint16_t, 16> stack{};
    std::array<std::uint8_t, 16> keys{};
    std::array<std::uint8_t, 8> rplFlags{};
    // State of the generator behind CXNN, reseeded by reset.
    std::uint64_t randomState = 0;

    // ---- Display --------------------------------------------------------------------------------
    // Column-major: the byte of column x, row y is at x * 192 + y.
    std::array<std::uint8_t, displaySize> display{};
    // Texels of the frame image that lag behind `display`: bit k of entry b stands for the
    // 8 x 8 texels of columns 8k to 8k + 7 and rows 8b to 8b + 7. Drawing sets them, and
    // updateFrameImage (display/image_upkeep.hpp) catches those texels up.
    std::array<std::uint32_t, imageBandCount> staleImageGroups{};
    std::array<std::uint32_t, 256> machinePalette{};
    std::uint16_t spriteWidth = 0;
    std::uint16_t spriteHeight = 0;
    std::uint8_t scaleX = 4;
    std::uint8_t scaleY = 6;
    std::uint8_t hiresMode = 0;
    std::uint8_t extendedMode = 0;
    std::uint8_t megaMode = 0;
    // The coarsest grid each of whose blocks holds one value throughout `display` (every grid
    // after a clear). Drawing on this grid, or a finer one, need not rewrite a block whose
    // value stays.
    BlockGrid uniformGrid = BlockGrid::lores;
    // A draw that waits for the display notes the count of display interrupts it saw first
    // and runs once the count has moved on.
    std::uint8_t drawWaiting = 0;
    std::uint32_t drawWaitMark = 0;
    // Display interrupts, one with every pass of the timers (on the COSMAC VIP one interrupt
    // counted the timers down and refreshed the screen).
    std::atomic<std::uint32_t> displayInterrupts{0};

    // ---- XO-CHIP --------------------------------------------------------------------------------
    // The drawing planes that sprites, clears and scrolls work on (bit 0 the first, bit 1 the
    // second; a display byte then holds the planes' bits, a palette index 0 to 3), the sixteen
    // flag registers of FN75 and FN85, and the audio pattern and pitch, which are kept but
    // never heard. Reset: plane 1, flags and pattern 0, pitch 64.
    std::uint8_t planeMask = 1;
    std::uint8_t pitch = 64;
    std::array<std::uint8_t, 16> xoFlags{};
    std::array<std::uint8_t, 16> audioPattern{};
    // The palette entries 0 to 3 while rules with plane colours are in force: the dark pixel, the
    // first plane, the second plane and both. Kept by reset; see setPlaneColours.
    PlaneColours planeColours = standardPlaneColours;

    // ---- Clocks, in counter ticks (see pacing) --------------------------------------------------
    std::int64_t lastCpuTick = 0;
    std::int64_t nowTick = 0;
    std::int64_t lastFrameTick = 0;
    std::int64_t counterFrequency = 0;
    std::int64_t elapsedTicks = 0;
    std::int64_t cpuPeriod = 0;
    std::int64_t framePeriod = 0;

    // ---- Settings -------------------------------------------------------------------------------
    std::uint32_t cpuHz = 600;
    std::uint32_t frameHz = 60;
    std::uint8_t megaSmooth = 1;
    std::uint8_t vsync = 0;
    // The rules the dispatch tables were filled for (applyRuleSet); reset and loading keep
    // them.
    RuleSet rules{};

    // ---- Dispatch: the handler tables, filled from `rules` (applyRuleSet) -----------------------
    // Not state of their own: a save keeps `rules`, and restoring them fills the tables again.
    std::array<OpHandler, 16> zeroGroupTable{};
    std::array<OpHandler, 16> mainTable{};
    std::array<OpHandler, 16> eightGroupTable{};
    std::array<OpHandler, 256> fGroupTable{};

    // ---- Connections to the host: never saved, compared or restored -----------------------------
    // Where reset takes the calendar second that seeds the random generator.
    CalendarClock calendarClock = &readSystemCalendarSeconds;
    // Where the display engine draws and whom it asks to present.
    FrameImage* frame;
    Presenter* presenter;
};

// The instruction word at `address`: big-endian, and a word at 0xFFFF takes its low byte from
// address 0. Written from the two bytes, so it means the same on any host; the compiler turns
// the common case into one 16-bit load and a byte swap.
inline std::uint16_t fetchInstructionWord(const Machine& machine, std::uint16_t address) {
    if (address != 0xFFFF) [[likely]] {
        const std::uint8_t* bytes = machine.memory.data() + address;
        return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    }
    return static_cast<std::uint16_t>((machine.memory[0xFFFF] << 8) | machine.memory[0]);
}

// Runs the instruction `word`, fetched from `address`. A plain jump (any 1NNN but 1260, which
// may be the entry to the 64 x 64 mode and goes through the table) is taken here, without the
// table and without writing PC: the result is true, with the target in `jumpTarget`, so that
// a loop can keep PC in a register across jumps. Any other handler finds PC at address + 2
// (wrapping at 0x10000) and leaves it where the machine goes on; the result is false.
inline bool runInstructionWord(Machine& machine, std::uint16_t address, std::uint16_t word,
                               std::uint16_t& jumpTarget) {
    machine.opcode = word;
    if ((word >> 12) == 0x1 && word != 0x1260) {
        jumpTarget = static_cast<std::uint16_t>(word & 0xFFF);
        return true;
    }
    machine.PC = static_cast<std::uint16_t>(address + 2);
    machine.mainTable[word >> 12](machine);
    return false;
}

// Executes exactly one instruction: the word at PC. PC is written here only after a plain
// jump: assigning the next address after every instruction let the compiler carry PC in a
// register across jumps, and the 46-instruction loop of bench/core ran 2 to 3 % slower.
inline void executeInstruction(Machine& machine) {
    const std::uint16_t address = machine.PC;
    std::uint16_t jumpTarget = 0;
    if (runInstructionWord(machine, address, fetchInstructionWord(machine, address), jumpTarget)) {
        machine.PC = jumpTarget;
    }
}

// Puts the machine into its power-on state without touching memory, and presents one frame.
void reset(Machine& machine);

// Instruction fields.
inline unsigned opcodeX(const Machine& machine) {
    return (machine.opcode >> 8) & 0xF;
}
inline unsigned opcodeY(const Machine& machine) {
    return (machine.opcode >> 4) & 0xF;
}
inline unsigned opcodeN(const Machine& machine) {
    return machine.opcode & 0xF;
}
inline unsigned opcodeNN(const Machine& machine) {
    return machine.opcode & 0xFF;
}
inline unsigned opcodeNNN(const Machine& machine) {
    return machine.opcode & 0xFFF;
}

} // namespace tinkerloom
