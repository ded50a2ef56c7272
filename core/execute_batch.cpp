#include "core/execute_batch.hpp"

#include "core/instructions.hpp"
#include "core/machine.hpp"
#include "quirk_instructions.hpp"
#include "xo_instructions.hpp"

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
    // XO-CHIP's skips, which step over the whole of F000 NNNN.
    skipIfEqualImmediateLong,   // 3XNN
    skipIfUnequalImmediateLong, // 4XNN
    skipIfUnequalRegisterLong,  // 9XYN
};

// How the batch loop runs 8XYN, by N.
enum class EightWay : std::uint8_t {
    copy,     // 8XY0
    orWith,   // 8XY1
    andWith,  // 8XY2
    xorWith,  // 8XY3
    add,      // 8XY4
    subtract, // 8XY5
    // The rule sets' variants (core/quirk_instructions.hpp).
    orClearingFlag,   // 8XY1, then VF = 0
    andClearingFlag,  // 8XY2, then VF = 0
    xorClearingFlag,  // 8XY3, then VF = 0
    addFlagLast,      // 8XY4, the flag written after the sum
    subtractFlagLast, // 8XY5, the flag written after the difference
    handler,          // through eightGroupTable
};

struct BatchWays {
    std::array<Way, 16> main{};
    std::array<EightWay, 16> eight{};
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
    plain(0x3, skipIfEqualImmediateLong, Way::skipIfEqualImmediateLong);
    plain(0x4, skipIfNotEqualImmediateLong, Way::skipIfUnequalImmediateLong);
    plain(0x9, skipIfNotEqualRegisterLong, Way::skipIfUnequalRegisterLong);

    struct EightInLoop {
        unsigned n;
        OpHandler handler;
        EightWay way;
    };
    const EightInLoop eightInLoop[] = {
        {0x0, copyRegister, EightWay::copy},
        {0x1, orRegister, EightWay::orWith},
        {0x2, andRegister, EightWay::andWith},
        {0x3, xorRegister, EightWay::xorWith},
        {0x4, addRegister, EightWay::add},
        {0x5, subtractRegister, EightWay::subtract},
        {0x1, orRegisterClearingFlag, EightWay::orClearingFlag},
        {0x2, andRegisterClearingFlag, EightWay::andClearingFlag},
        {0x3, xorRegisterClearingFlag, EightWay::xorClearingFlag},
        {0x4, addRegisterFlagLast, EightWay::addFlagLast},
        {0x5, subtractRegisterFlagLast, EightWay::subtractFlagLast},
    };
    ways.eight.fill(EightWay::handler);
    for (const EightInLoop& entry : eightInLoop) {
        if (machine.eightGroupTable[entry.n] == entry.handler) {
            ways.eight[entry.n] = entry.way;
        }
    }
    ways.delayReadInLoop = machine.fGroupTable[0x07] == readDelayTimer;
    return ways;
}

// The handlers a batch's ways were worked out from, so that the next batch, which mostly
// finds the same tables, reuses them: the runner's batches run about ten instructions each
// (from one timer pass to the next), and working the ways out anew cost more than the loop
// saved them.
struct TablesSeen {
    std::array<OpHandler, 16> main{};
    std::array<OpHandler, 16> eight{};
    OpHandler delayRead = nullptr;
};

bool sameTables(const TablesSeen& seen, const Machine& machine) {
    return seen.delayRead == machine.fGroupTable[0x07] && seen.main == machine.mainTable &&
           seen.eight == machine.eightGroupTable;
}

TablesSeen tablesOf(const Machine& machine) {
    return {machine.mainTable, machine.eightGroupTable, machine.fGroupTable[0x07]};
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
    // Per thread, as machines run on several; worked out again whenever the tables differ.
    struct Dispatch {
        bool known = false;
        TablesSeen tables;
        BatchWays ways;
#if defined(TINKERLOOM_THREADED_DISPATCH)
        std::array<const void*, 16> targets{};
        std::array<const void*, 16> eightTargets{};
#endif
    };
    thread_local Dispatch dispatch;
    const bool known = dispatch.known && sameTables(dispatch.tables, machine);
    if (!known) {
        dispatch.known = true;
        dispatch.tables = tablesOf(machine);
        dispatch.ways = waysFor(machine);
    }
    const BatchWays& ways = dispatch.ways;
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
        &&skipIfEqualImmediateLong,
        &&skipIfUnequalImmediateLong,
        &&skipIfUnequalRegisterLong,
    };
    // In the order of EightWay.
    static const void* const eightWayLabels[] = {
        &&eightCopy,
        &&eightOr,
        &&eightAnd,
        &&eightXor,
        &&eightAdd,
        &&eightSubtract,
        &&eightOrClearingFlag,
        &&eightAndClearingFlag,
        &&eightXorClearingFlag,
        &&eightAddFlagLast,
        &&eightSubtractFlagLast,
        &&eightHandler,
    };
    if (!known) {
        for (unsigned group = 0; group < dispatch.targets.size(); ++group) {
            dispatch.targets[group] = wayLabels[static_cast<unsigned>(ways.main[group])];
            dispatch.eightTargets[group] = eightWayLabels[static_cast<unsigned>(ways.eight[group])];
        }
    }
    const std::array<const void*, 16>& targets = dispatch.targets;
    const std::array<const void*, 16>& eightTargets = dispatch.eightTargets;
#define TINKERLOOM_DISPATCH() goto* targets[word >> 12]
#define TINKERLOOM_DISPATCH_EIGHT() goto* eightTargets[word & 0xF]
#else
#define TINKERLOOM_DISPATCH() goto bySwitch
#define TINKERLOOM_DISPATCH_EIGHT() goto eightBySwitch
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
    case Way::skipIfEqualImmediateLong:
        goto skipIfEqualImmediateLong;
    case Way::skipIfUnequalImmediateLong:
        goto skipIfUnequalImmediateLong;
    case Way::skipIfUnequalRegisterLong:
        goto skipIfUnequalRegisterLong;
    }
eightBySwitch:
    switch (ways.eight[word & 0xF]) {
    case EightWay::copy:
        goto eightCopy;
    case EightWay::orWith:
        goto eightOr;
    case EightWay::andWith:
        goto eightAnd;
    case EightWay::xorWith:
        goto eightXor;
    case EightWay::add:
        goto eightAdd;
    case EightWay::subtract:
        goto eightSubtract;
    case EightWay::orClearingFlag:
        goto eightOrClearingFlag;
    case EightWay::andClearingFlag:
        goto eightAndClearingFlag;
    case EightWay::xorClearingFlag:
        goto eightXorClearingFlag;
    case EightWay::addFlagLast:
        goto eightAddFlagLast;
    case EightWay::subtractFlagLast:
        goto eightSubtractFlagLast;
    case EightWay::handler:
        goto eightHandler;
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
skipIfEqualImmediateLong:
    if (v[(word >> 8) & 0xF] == (word & 0xFF)) {
        goto skipLong;
    }
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
skipIfUnequalImmediateLong:
    if (v[(word >> 8) & 0xF] != (word & 0xFF)) {
        goto skipLong;
    }
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
skipIfUnequalRegisterLong:
    if (v[(word >> 8) & 0xF] != v[(word >> 4) & 0xF]) {
        goto skipLong;
    }
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
skipLong : {
    const auto after = static_cast<std::uint16_t>(pc + 2);
    next = static_cast<std::uint16_t>(after + (fetchWord(code, after) == 0xF000 ? 4 : 2));
    TINKERLOOM_NEXT();
}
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
    TINKERLOOM_DISPATCH_EIGHT();
    // 8XY0 to 8XY5 as their plain handlers do them, with the same order of writes when X or Y
    // is F (see core/register_instructions.cpp).
eightCopy:
    v[(word >> 8) & 0xF] = v[(word >> 4) & 0xF];
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
eightOr:
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(v[(word >> 8) & 0xF] | v[(word >> 4) & 0xF]);
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
eightAnd:
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(v[(word >> 8) & 0xF] & v[(word >> 4) & 0xF]);
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
eightXor:
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(v[(word >> 8) & 0xF] ^ v[(word >> 4) & 0xF]);
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
eightAdd : {
    const unsigned sum = v[(word >> 8) & 0xF] + v[(word >> 4) & 0xF];
    v[0xF] = sum > 0xFF ? 1 : 0;
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(sum);
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
}
eightSubtract:
    v[0xF] = v[(word >> 8) & 0xF] >= v[(word >> 4) & 0xF] ? 1 : 0;
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(v[(word >> 8) & 0xF] - v[(word >> 4) & 0xF]);
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
eightOrClearingFlag:
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(v[(word >> 8) & 0xF] | v[(word >> 4) & 0xF]);
    v[0xF] = 0;
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
eightAndClearingFlag:
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(v[(word >> 8) & 0xF] & v[(word >> 4) & 0xF]);
    v[0xF] = 0;
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
eightXorClearingFlag:
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(v[(word >> 8) & 0xF] ^ v[(word >> 4) & 0xF]);
    v[0xF] = 0;
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
eightAddFlagLast : {
    // Both registers are read before either is written, the flag last.
    const unsigned x = v[(word >> 8) & 0xF];
    const unsigned y = v[(word >> 4) & 0xF];
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(x + y);
    v[0xF] = x + y > 0xFF ? 1 : 0;
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
}
eightSubtractFlagLast : {
    const unsigned x = v[(word >> 8) & 0xF];
    const unsigned y = v[(word >> 4) & 0xF];
    v[(word >> 8) & 0xF] = static_cast<std::uint8_t>(x - y);
    v[0xF] = x >= y ? 1 : 0;
    next = static_cast<std::uint16_t>(pc + 2);
    TINKERLOOM_NEXT();
}
eightHandler:
    handler = machine.eightGroupTable[word & 0xF];
    goto callHandler;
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
            if (const IdleState idle = idleStateOfRepeated(word); idle != IdleState::running) {
                return {done + 1, idle};
            }
        }
    }
    // An instruction that runs again in place (a draw waiting for the display, a key wait
    // with no key held) goes straight back to its handler while its word stays the same.
    if (next == pc && fetchWord(code, pc) == word) {
        if (++done == count) {
            goto finished;
        }
        goto callHandler;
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
#undef TINKERLOOM_DISPATCH_EIGHT
#undef TINKERLOOM_DISPATCH
}

#if defined(TINKERLOOM_THREADED_DISPATCH)
#pragma GCC diagnostic pop
#undef TINKERLOOM_THREADED_DISPATCH
#endif

// Short batches go through the table one instruction at a time, as executeInstruction does:
// the runner's are about ten instructions long at 600 Hz (from one timer pass to the next),
// and there the check of the tables before the threaded loop cost more than it saved.
template <bool StopWhenIdle>
BatchResult runShort(Machine& machine, std::uint64_t count) {
    std::uint16_t pc = machine.PC;
    for (std::uint64_t done = 0; done < count; ++done) {
        const std::uint16_t word = fetchInstructionWord(machine, pc);
        std::uint16_t next = 0;
        if (!runInstructionWord(machine, pc, word, next)) {
            next = machine.PC;
        }
        if constexpr (StopWhenIdle) {
            if (next == pc) {
                if (const IdleState idle = idleStateOfRepeated(word); idle != IdleState::running) {
                    machine.PC = next;
                    return {done + 1, idle};
                }
            }
        }
        pc = next;
    }
    machine.PC = pc;
    return {count, IdleState::running};
}

// The batch length from which the threaded loop pays.
constexpr std::uint64_t threadedBatchLength = 32;

} // namespace

BatchResult executeInstructions(Machine& machine, std::uint64_t count, bool stopWhenIdle) {
    if (count < threadedBatchLength) {
        return stopWhenIdle ? runShort<true>(machine, count) : runShort<false>(machine, count);
    }
    return stopWhenIdle ? run<true>(machine, count) : run<false>(machine, count);
}

} // namespace tinkerloom
