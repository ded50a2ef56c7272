#include "core/watched_batch.hpp"

#include "core/machine.hpp"

namespace tinkerloom {

namespace {

// The instruction groups (by the top four bits, one bit each) with instructions that can meet
// one of `watched`, beyond their fetch: 3XNN, 4XNN, 6XNN, 7XNN, ANNN and CXNN meet none.
std::uint16_t groupsThatCanMeet(FaultSet watched) {
    struct Groups {
        Fault fault;
        std::uint16_t groups;
    };
    constexpr auto bit = [](unsigned group) { return static_cast<std::uint16_t>(1u << group); };
    constexpr Groups reach[] = {
        {Fault::unknownInstruction,
         bit(0x0) | bit(0x5) | bit(0x8) | bit(0x9) | bit(0xE) | bit(0xF)},
        {Fault::stackOverflow, bit(0x2)},
        {Fault::stackUnderflow, bit(0x0)},
        {Fault::end, bit(0x0) | bit(0x1) | bit(0xB)},
        {Fault::memory, bit(0x0) | bit(0x5) | bit(0xF)},
        {Fault::drawPastEnd, bit(0xD)},
    };
    std::uint16_t groups = 0;
    for (const Groups& entry : reach) {
        if (watched.contains(entry.fault)) {
            groups = static_cast<std::uint16_t>(groups | entry.groups);
        }
    }
    return groups;
}

// The first PC whose fetch can reach past the platform's memory (its word's second byte lies
// there); 0x10000, which PC never reaches, where no fetch can.
std::uint32_t firstFaultingFetch(const Machine& machine, FaultSet watched) {
    const std::uint32_t bytes = platformRow(machine.rules.platform).addressableBytes;
    if (!watched.contains(Fault::memory) || bytes > 0xFFFF) {
        return 0x10000;
    }
    return bytes - 1;
}

// False where the instruction surely meets no fault, for the commonest groups (a plain jump, a
// call with room on the stack, an 8XYN the platforms all have); true where faultAt must look.
bool mayMeetAFault(const Machine& machine, std::uint16_t pc, std::uint16_t word) {
    switch (word >> 12) {
    case 0x1:
        return (word & 0xFFF) == pc;
    case 0x2:
        return machine.SP >= 15;
    case 0x8:
        return (word & 0xF) > 7 && (word & 0xF) != 0xE;
    default:
        return true;
    }
}

template <bool StopWhenIdle>
WatchedBatchResult run(Machine& machine, std::uint64_t count, FaultSet watched) {
    // The rules cannot change within a batch: no instruction changes them.
    const std::uint16_t groups = groupsThatCanMeet(watched);
    const std::uint32_t fetchLimit = firstFaultingFetch(machine, watched);
    std::uint16_t pc = machine.PC;
    for (std::uint64_t done = 0; done < count; ++done) {
        const std::uint16_t word = fetchInstructionWord(machine, pc);
        if ((((groups >> (word >> 12)) & 1u) != 0 && mayMeetAFault(machine, pc, word)) ||
            pc >= fetchLimit) [[unlikely]] {
            machine.PC = pc;
            if (std::optional<FaultReport> fault = faultAt(machine, watched)) {
                return {{done, IdleState::running}, fault};
            }
        }
        std::uint16_t next = 0;
        if (!runInstructionWord(machine, pc, word, next)) {
            next = machine.PC;
        }
        // The idle stops as executeInstructions judges them.
        if constexpr (StopWhenIdle) {
            if (next == pc) {
                if (const IdleState idle = idleStateOfRepeated(word); idle != IdleState::running) {
                    machine.PC = next;
                    return {{done + 1, idle}, std::nullopt};
                }
            }
        }
        pc = next;
    }
    machine.PC = pc;
    return {{count, IdleState::running}, std::nullopt};
}

} // namespace

WatchedBatchResult executeInstructionsWatching(Machine& machine, std::uint64_t count,
                                               bool stopWhenIdle, FaultSet watched) {
    return stopWhenIdle ? run<true>(machine, count, watched) : run<false>(machine, count, watched);
}

} // namespace tinkerloom
