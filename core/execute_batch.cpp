#include "core/execute_batch.hpp"

#include "core/machine.hpp"

namespace tinkerloom {

namespace {

template <bool StopWhenIdle>
BatchResult run(Machine& machine, std::uint64_t count) {
    std::uint16_t pc = machine.PC;
    for (std::uint64_t done = 0; done < count; ++done) {
        const std::uint16_t word = fetchInstructionWord(machine, pc);
        std::uint16_t next = 0;
        if (!runInstructionWord(machine, pc, word, next)) {
            next = machine.PC;
        }
        if constexpr (StopWhenIdle) {
            if (next == pc) {
                if ((word & 0xF0FF) == 0xF00A) {
                    machine.PC = next;
                    return {done + 1, IdleState::keyWait};
                }
                // A jump to itself (1260 too, at 0x260), or 00FD where it ends the program.
                if ((word >> 12) == 0x1 || word == 0x00FD) {
                    machine.PC = next;
                    return {done + 1, IdleState::selfJump};
                }
            }
        }
        pc = next;
    }
    machine.PC = pc;
    return {count, IdleState::running};
}

} // namespace

BatchResult executeInstructions(Machine& machine, std::uint64_t count, bool stopWhenIdle) {
    return stopWhenIdle ? run<true>(machine, count) : run<false>(machine, count);
}

} // namespace tinkerloom
