#include "core/execute_batch.hpp"

#include "core/instructions.hpp"
#include "core/machine.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace tinkerloom {

namespace {

// How the batch loop runs an instruction group: in the loop itself, or through the handler
// the tables give. A group runs in the loop only while the tables hold the plain handler the
// loop copies, so every rule set keeps exactly the behaviour its tables choose; the tables
// change only between batches (applyRuleSet), so the choice is made once per batch.
//
// Running the common instructions in the loop spares each of them an indirect call, the
// second table jump of the 8XYN and FXNN groups, the reload of `machine.opcode` in the
// handler, and the store and reload of PC around the call: on register and flow loops that
// latency between instructions, not their work, is where the time went.
enum class Way : std::uint8_t {
    handler,                // through mainTable
    jump,                   // 1NNN but 1260
    call,                   // 2NNN
    skipIfEqualImmediate,   // 3XNN
    skipIfUnequalImmediate, // 4XNN
    skipIfEqualRegister,    // 5XYN
    loadImmediate,          // 6XNN
    addImmediate,           // 7XNN
    eightGroup,             // 8XYN: in the loop where plain, else straight to eightGroupTable
    skipIfUnequalRegister,  // 9XYN
    loadIndex,              // ANNN
    fGroup,                 // FXNN: FX07 in the loop where plain, else straight to fGroupTable
};

struct BatchWays {
    std::array<Way, 16> main{};
    std::array<bool, 16> eightInLoop{};
    bool delayReadInLoop = false;
};

BatchWays waysFor(const Machine& machine) {
    BatchWays ways;
    ways.main.fill(Way::handler);
    const auto& main = machine.mainTable;
    const auto plain = [&](unsigned group, OpHandler handler, Way way) {
        if (main[group] == handler) {
            ways.main[group] = way;
        }
    };
    // 1NNN keeps its test for 1260 in the loop below, whichever jump handler the rules chose.
    ways.main[0x1] = Way::jump;
    plain(0x2, callSubroutine, Way::call);
    plain(0x3, skipIfEqualImmediate, Way::skipIfEqualImmediate);
    plain(0x4, skipIfNotEqualImmediate, Way::skipIfUnequalImmediate);
    plain(0x5, skipIfEqualRegister, Way::skipIfEqualRegister);
    plain(0x6, loadImmediate, Way::loadImmediate);
    plain(0x7, addImmediate, Way::addImmediate);
    plain(0x8, dispatchEightGroup, Way::eightGroup);
    plain(0x9, skipIfNotEqualRegister, Way::skipIfUnequalRegister);
    plain(0xA, loadIndex, Way::loadIndex);
    plain(0xF, dispatchFGroup, Way::fGroup);

    constexpr std::array<OpHandler, 6> plainEight = {copyRegister, orRegister,  andRegister,
                                                     xorRegister,  addRegister, subtractRegister};
    for (unsigned n = 0; n < plainEight.size(); ++n) {
        ways.eightInLoop[n] = machine.eightGroupTable[n] == plainEight[n];
    }
    ways.delayReadInLoop = machine.fGroupTable[0x07] == readDelayTimer;
    return ways;
}

// The instruction word at `address`, as fetchInstructionWord reads it. On a little-endian
// host one 16-bit load and a rotation: the two byte loads the compiler made of the portable
// form put two more steps on the path from a jump to the next instruction's code.
std::uint16_t fetchWord(const std::uint8_t* code, std::uint16_t address) {
    if (address != 0xFFFF) [[likely]] {
        if constexpr (std::endian::native == std::endian::little) {
            std::uint16_t stored = 0;
            std::memcpy(&stored, code + address, sizeof stored);
            return static_cast<std::uint16_t>((stored << 8) | (stored >> 8));
        }
        return static_cast<std::uint16_t>((code[address] << 8) | code[address + 1]);
    }
    return static_cast<std::uint16_t>((code[0xFFFF] << 8) | code[0]);
}

// 8XY0 to 8XY5 as their plain handlers do them, with the same order of writes when X or Y
// is F (see core/register_instructions.cpp).
[[gnu::always_inline]] inline void runEightInLoop(Machine& machine, std::uint16_t word) {
    std::uint8_t* v = machine.V.data();
    const unsigned x = (word >> 8) & 0xF;
    const unsigned y = (word >> 4) & 0xF;
    switch (word & 0xF) {
    case 0x0:
        v[x] = v[y];
        break;
    case 0x1:
        v[x] = static_cast<std::uint8_t>(v[x] | v[y]);
        break;
    case 0x2:
        v[x] = static_cast<std::uint8_t>(v[x] & v[y]);
        break;
    case 0x3:
        v[x] = static_cast<std::uint8_t>(v[x] ^ v[y]);
        break;
    case 0x4: {
        const unsigned sum = v[x] + v[y];
        v[0xF] = sum > 0xFF ? 1 : 0;
        v[x] = static_cast<std::uint8_t>(sum);
        break;
    }
    default: // 0x5
        v[0xF] = v[x] >= v[y] ? 1 : 0;
        v[x] = static_cast<std::uint8_t>(v[x] - v[y]);
        break;
    }
}

// The loop is threaded where the compiler takes the addresses of labels (GCC and clang, for
// Linux and MinGW): every instruction ends in a jump of its own to the next one's code, which
// the processor predicts from where it stands, instead of all of them sharing one switch
// jump. Elsewhere the same code is reached through a switch.
#if defined(__GNUC__) && !defined(__EMSCRIPTEN__) && !defined(TINKERLOOM_SWITCH_DISPATCH)
#define TINKERLOOM_THREADED_DISPATCH 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wgnu-label-as-value"
#endif
#endif

template <bool StopWhenIdle>
BatchResult run(Machine& machine, std::uint64_t count) {
    if (count == 0) {
        return {0, IdleState::running};
    }
    const BatchWays ways = waysFor(machine);
    std::uint8_t* const v = machine.V.data();
    std::uint16_t pc = machine.PC;
    std::uint16_t next = pc;
    std::uint16_t word = 0;
    std::uint64_t done = 0;
    // Kept here, not read through the machine after every store to a register (a byte store
    // may alias the pointer); taken again after a handler, which may have replaced it.
    const std::uint8_t* code = machine.memory.data();
    OpHandler handler = nullptr;

#if defined(TINKERLOOM_THREADED_DISPATCH)
    // In the order of Way.
    static const void* const wayLabels[] = {
        &&throughTable,
        &&jump,
        &&call,
        &&skipIfEqualImmediate,
        &&skipIfUnequalImmediate,
        &&skipIfEqualRegister,
        &&loadImmediate,
        &&addImmediate,
        &&eightGroup,
        &&skipIfUnequalRegister,
        &&loadIndex,
        &&fGroup,
    };
    std::array<const void*, 16> targets{};
    for (unsigned group = 0; group < targets.size(); ++group) {
        targets[group] = wayLabels[static_cast<unsigned>(ways.main[group])];
    }
#define TINKERLOOM_DISPATCH() goto* targets[word >> 12]
#else
#define TINKERLOOM_DISPATCH() goto bySwitch
#endif
    // Fetches the word at PC and goes to its code.
#define TINKERLOOM_FETCH()                                                                         \
    word = fetchWord(code, pc);                                                                    \
    TINKERLOOM_DISPATCH()
    // Moves on to `next`, or ends the batch once `count` instructions ran.
#define TINKERLOOM_NEXT()                                                                          \
    pc = next;                                                                                     \
    if (++done == count) {                                                                         \
        goto finished;                                                                             \
    }                                                                                              \
    TINKERLOOM_FETCH()

    TINKERLOOM_FETCH();

#if !defined(TINKERLOOM_THREADED_DISPATCH)
bySwitch:
    switch (ways.main[word >> 12]) {
    case Way::handler:
        goto throughTable;
    case Way::jump:
        goto jump;
    case Way::call:
        goto call;
    case Way::skipIfEqualImmediate:
        goto skipIfEqualImmediate;
    case Way::skipIfUnequalImmediate:
        goto skipIfUnequalImmediate;
    case Way::skipIfEqualRegister:
        goto skipIfEqualRegister;
    case Way::loadImmediate:
        goto loadImmediate;
    case Way::addImmediate:
        goto addImmediate;
    case Way::eightGroup:
        goto eightGroup;
    case Way::skipIfUnequalRegister:
        goto skipIfUnequalRegister;
    case Way::loadIndex:
        goto loadIndex;
    case Way::fGroup:
        goto fGroup;
    }
#endif

jump:
    if (word == 0x1260) {
        goto throughTable;
    }
    next = static_cast<std::uint16_t>(word & 0xFFF);
    if constexpr (StopWhenIdle) {
        if (next == pc) {
            machine.PC = next;
            machine.opcode = word;
            return {done + 1, IdleState::selfJump};
        }
    }
    TINKERLOOM_NEXT();
call:
    // As callSubroutine: 15 calls nest, and SP wraps inside the stack.
    machine.SP = static_cast<std::uint8_t>(machine.SP + 1);
    machine.stack[machine.SP & 0xF] = static_cast<std::uint16_t>(pc + 2);
    next = static_cast<std::uint16_t>(word & 0xFFF);
    TINKERLOOM_NEXT();
    // Each skip is a branch with a dispatch on either side: as a conditional move, the result
    // would put the register's load on the way to fetching the next instruction.
skipIfEqualImmediate:
    if (v[(word >> 8) & 0xF] == (word & 0xFF)) {
        next = static_cast<std::uint16_t>(pc + 4);
        TINKERLOOM_NEXT();
    }
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
skipIfUnequalImmediate:
    if (v[(word >> 8) & 0xF] != (word & 0xFF)) {
        next = static_cast<std::uint16_t>(pc + 4);
        TINKERLOOM_NEXT();
    }
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
skipIfEqualRegister:
    if (v[(word >> 8) & 0xF] == v[(word >> 4) & 0xF]) {
        next = static_cast<std::uint16_t>(pc + 4);
        TINKERLOOM_NEXT();
    }
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
skipIfUnequalRegister:
    if (v[(word >> 8) & 0xF] != v[(word >> 4) & 0xF]) {
        next = static_cast<std::uint16_t>(pc + 4);
        TINKERLOOM_NEXT();
    }
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
loadImmediate:
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(word);
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
addImmediate:
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(v[(word >> 8) & 0xF] + word);
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
loadIndex:
    machine.I = word & 0xFFFu;
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
eightGroup:
    if (!ways.eightInLoop[word & 0xF]) {
        handler = machine.eightGroupTable[word & 0xF];
        goto callHandler;
    }
    runEightInLoop(machine, word);
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
fGroup:
    if ((word & 0xFF) != 0x07 || !ways.delayReadInLoop) {
        handler = machine.fGroupTable[word & 0xFF];
        goto callHandler;
    }
    v[(word >> 8) & 0xF] = machine.delayTimer.load(std::memory_order_relaxed);
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
throughTable:
    handler = machine.mainTable[word >> 12];
callHandler:
    machine.opcode = word;
    machine.PC = static_cast<std::uint16_t>(pc + 2);
    handler(machine);
    next = machine.PC;
    code = machine.memory.data();
    if constexpr (StopWhenIdle) {
        if (next == pc) {
            if ((word & 0xF0FF) == 0xF00A) {
                return {done + 1, IdleState::keyWait};
            }
            // 1260 jumping to itself at 0x260, or 00FD where it ends the program.
            if ((word >> 12) == 0x1 || word == 0x00FD) {
                return {done + 1, IdleState::selfJump};
            }
        }
    }
    // The opcode as the handler left it (01NN NNNN leaves its second word), for the end.
    word = machine.opcode;
    TINKERLOOM_NEXT();

finished:
    // Instructions run here leave the opcode to the end of the batch, where it names the last.
    machine.opcode = word;
    machine.PC = pc;
    return {count, IdleState::running};
#undef TINKERLOOM_NEXT
#undef TINKERLOOM_FETCH
#undef TINKERLOOM_DISPATCH
}

#if defined(TINKERLOOM_THREADED_DISPATCH)
#pragma GCC diagnostic pop
#undef TINKERLOOM_THREADED_DISPATCH
#endif

} // namespace

BatchResult executeInstructions(Machine& machine, std::uint64_t count, bool stopWhenIdle) {
    return stopWhenIdle ? run<true>(machine, count) : run<false>(machine, count);
}

} // namespace tinkerloom
