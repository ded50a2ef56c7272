/*
 * Runs a batch of instructions with PC held in a local variable. Plain jumps change only that
 * copy; other instructions write it to the machine, go through the main table and read it back.
 */
#include "core/execute_batch.hpp"

#include "core/machine.hpp"

namespace tinkerloom {

namespace {

// A template parameter, so that the loop without idle checks does not test for them at every
// instruction.
template <bool StopWhenIdle>
BatchResult run(Machine& machine, std::uint64_t count) {
    std::uint16_t pc = machine.PC;
    for (std::uint64_t done = 0; done < count; ++done) {
        const std::uint16_t word = fetchInstructionWord(machine, pc);
        machine.opcode = word;
        // Plain jumps stay in registers; 1260 may be the hires entry and takes the table.
        if ((word >> 12) == 0x1 && word != 0x1260) {
            const auto target = static_cast<std::uint16_t>(word & 0xFFF);
            if constexpr (StopWhenIdle) {
                if (target == pc) {
                    // The early return skips the write after the loop, so PC is stored here.
                    machine.PC = target;
                    return {done + 1, IdleState::selfJump};
                }
            }
            pc = target;
            continue;
        }
        // Handlers expect PC past the instruction: a call saves it as the return address and a
        // skip adds 2 more.
        machine.PC = static_cast<std::uint16_t>(pc + 2);
        machine.mainTable[word >> 12](machine);
        const std::uint16_t next = machine.PC;
        if constexpr (StopWhenIdle) {
            // An unchanged PC is not enough: a 2NNN calling its own address also lands here but
            // moves the stack, so the word is checked too.
            if (next == pc) {
                if ((word & 0xF0FF) == 0xF00A) {
                    return {done + 1, IdleState::keyWait};
                }
                // 1260 at 0x260, or 00FD where it ends the program
                if (word == 0x1260 || word == 0x00FD) {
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
