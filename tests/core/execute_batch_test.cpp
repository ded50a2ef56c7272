// Running instructions in batches gives exactly the state of running them one at a time.
#include "core/execute_batch.hpp"
#include "core/pacing.hpp"
#include "core/platforms.hpp"
#include "core/rule_set.hpp"
#include "display/image_upkeep.hpp"
#include "session/program_file.hpp"
#include "tests/support/machine_fixture.hpp"
#include "tests/support/machine_state.hpp"
#include "tests/support/roms.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace tinkerloom::test {
namespace {

namespace fs = std::filesystem;

// Checks that `executeInstructions` ends in the same state as repeated `executeInstruction` calls,
// and that its idle stop reports the right count, reason and PC. The first test drives two
// machines through the same programs, one by single steps and one by batches, and compares them
// after 40 chunks of 5000 instructions. The other two use tiny programs to pin the third argument:
// true ends the batch at a self-jump or an unanswered key wait, false runs the full count.
TEST(ExecuteInstructions, MatchesSingleStepsOnRealPrograms) {
    SKIP_WITHOUT_ROMS();
    const fs::path folder = support::romsFolder / "schip-programs" / "roms";
    for (const char* name : {"octogon.ch8", "sweetcopter.ch8", "snake.ch8", "DVN8.ch8"}) {
        MachineOnRecorder single, batched;
        ASSERT_TRUE(loadProgram(*single.machine, (folder / name).string()));
        ASSERT_TRUE(loadProgram(*batched.machine, (folder / name).string()));
        reset(*single.machine);
        reset(*batched.machine);
        for (int chunk = 0; chunk < 40; ++chunk) {
            // Both machines get the same key state at the same instruction count; otherwise a
            // difference could come from the input and not from the batching.
            single.machine->keys[chunk % 16] = batched.machine->keys[chunk % 16] = chunk % 2;
            for (int k = 0; k < 5000; ++k)
                executeInstruction(*single.machine);
            const BatchResult result = executeInstructions(*batched.machine, 5000, false);
            ASSERT_EQ(result.executed, 5000u);
            ASSERT_EQ(result.idle, IdleState::running);
        }
        EXPECT_EQ(support::stateDifferences(support::captureMachineState(*single.machine),
                                            support::captureMachineState(*batched.machine)),
                  "")
            << name;
    }
}

// Programs that write their own code: the instruction straight after the write, the writing
// instruction itself, the target of a jump, and by each instruction that stores to memory; and
// loops of the groups the batch loop runs itself (skips, 8XYN with VF as an operand, calls, the
// delay timer).
struct LockstepProgram {
    const char* name;
    std::initializer_list<std::uint16_t> words; // from 0x200
};

const LockstepProgram lockstepPrograms[] = {
    // F155 at 0x208 turns 6200 right after it into 71NN, NN counting up.
    {"FX55 rewrites the next instruction",
     {0x6071, 0x7301, 0x8130, 0xA20A, 0xF155, 0x6200, 0x6133, 0x7201, 0x1202}},
    // F155 at 0x208 writes 62NN over itself, which runs in its place from the next loop on.
    {"FX55 rewrites itself", {0x7301, 0x6062, 0x8130, 0xA208, 0xF155, 0x7201, 0x1200}},
    // The target of the jump at 0x20E flips between 0x200 and 0x206.
    {"FX55 rewrites a jump target",
     {0x7401, 0x6012, 0x6100, 0x6E01, 0x82E0, 0x8242, 0x3200, 0x6106, 0xA20E, 0xF155, 0x1200,
      0x7501, 0x1200}},
    // FX33 writes the decimal digits of V0 over the next two words.
    {"FX33 writes over the code ahead", {0x7007, 0xA206, 0xF033, 0x0000, 0x0000, 0x6AFF, 0x1200}},
    // XO-CHIP's 5XY2 stores V0 to V1 over the next instruction (elsewhere 5XY2 is a skip).
    {"5XY2 writes over the next instruction",
     {0x7301, 0x6072, 0x8130, 0xA20A, 0x5012, 0x7201, 0x1200}},
    // 3XNN, 4XNN, 5XY0 and 9XY0, taken and not, and a skip over F000 NNNN.
    {"skips",
     {0x7001, 0x3003, 0x7101, 0x4005, 0x7201, 0x5010, 0x7301, 0x9120, 0x7401, 0x30FF, 0xF000,
      0x0300, 0x1200}},
    // 8XY0 to 8XYE with VF as X and as Y.
    {"arithmetic with VF",
     {0x70F3, 0x7155, 0x8F04, 0x81F4, 0x8F15, 0x80F5, 0x8F07, 0x8F16, 0x810E, 0x8F01, 0x8F12,
      0x81F3, 0x8F10, 0x1200}},
    // A call and its return, nested calls and a return at SP 0 wrap inside the stack.
    {"calls", {0x2206, 0x7001, 0x1200, 0x7101, 0x2206, 0x00EE}},
    // A game waiting for the delay timer, which it sets again when it runs out.
    {"delay timer polling", {0x6010, 0xF015, 0xF107, 0x3100, 0x1204, 0x7201, 0x1202}},
    // Sprites from the font; under the rules that wait for the display each draw runs again
    // in place until the next timer pass.
    {"draws", {0x6001, 0xF029, 0xD015, 0x7001, 0x7103, 0x1202}},
    // 1260 at 0x200, key waits and BNNN among plain jumps.
    {"hires entry, key waits and BNNN", {0x1260}},
};

void placeProgram(MachineOnRecorder& rig, const LockstepProgram& program) {
    rig.placeWords(0x200, program.words);
    // Reached by 1260 on the platforms with the 64 x 64 mode, and by 1260 at 0x200 elsewhere.
    rig.placeWords(0x2C0, {0x6003, 0xF00A, 0xB2C6, 0x7101, 0x1260});
    rig.placeWords(0x260, {0x7201, 0x12C0});
}

// The stepped machine is the reference: one instruction at a time through executeInstruction.
// The batched one runs the same count in batches of several sizes, so that batches end at
// every place in the loops, between timer passes and key presses at the same counts.
TEST(ExecuteInstructions, BatchesMatchSingleStepsUnderEveryRuleSet) {
    constexpr std::uint64_t total = 3000;
    constexpr std::uint64_t timerPassEvery = 97;
    for (const PlatformRow& row : platformTable) {
        for (const LockstepProgram& program : lockstepPrograms) {
            for (const std::uint64_t batchSize : {1u, 2u, 3u, 5u, 7u, 13u, 96u, 3000u}) {
                MachineOnRecorder stepped, batched;
                for (MachineOnRecorder* rig : {&stepped, &batched}) {
                    applyRuleSet(*rig->machine, defaultRuleSet(row.platform));
                    reset(*rig->machine);
                    placeProgram(*rig, program);
                }
                std::uint64_t done = 0;
                while (done < total) {
                    if (done % timerPassEvery == 0) {
                        countTimersDown(*stepped.machine);
                        countTimersDown(*batched.machine);
                    }
                    const std::uint8_t key = (done / 500) % 2;
                    stepped.machine->keys[(done / 500) % 16] = key;
                    batched.machine->keys[(done / 500) % 16] = key;
                    const std::uint64_t toPass = timerPassEvery - done % timerPassEvery;
                    const std::uint64_t count = std::min({batchSize, toPass, total - done});
                    for (std::uint64_t k = 0; k < count; ++k)
                        executeInstruction(*stepped.machine);
                    const BatchResult result = executeInstructions(*batched.machine, count, false);
                    ASSERT_EQ(result.executed, count);
                    done += count;
                }
                EXPECT_EQ(support::stateDifferences(support::captureMachineState(*stepped.machine),
                                                    support::captureMachineState(*batched.machine)),
                          "")
                    << program.name << " under " << row.shortName << " in batches of " << batchSize;
            }
        }
    }
}

TEST(ExecuteInstructions, StopsWhenTheProgramIdles) {
    struct IdleCase {
        const char* name;
        std::initializer_list<std::uint16_t> program; // from 0x200
        // Includes the instruction that idles: 6001 and then the self-jump at 0x202 make 2.
        std::uint64_t executed;
        IdleState idle;
        // The two jumps of the third case alternate between 0x200 and 0x202, so after 100
        // instructions, an even count, PC is back at 0x200.
        std::uint16_t pc;
    } cases[] = {
        {"jump to itself", {0x6001, 0x1202}, 2, IdleState::selfJump, 0x202},
        {"key wait with no key", {0x6001, 0xF30A}, 2, IdleState::keyWait, 0x202},
        {"a jump elsewhere keeps running", {0x1202, 0x1200}, 100, IdleState::running, 0x200},
        // 0x200: the hires entry to 0x2C0; 0x2C0: 1260 jumps to 0x260, which jumps to itself.
        {"1260 at 0x260 jumps to itself", {0x1260}, 3, IdleState::selfJump, 0x260},
    };
    for (const IdleCase& testCase : cases) {
        MachineOnRecorder rig;
        rig.placeWords(0x200, testCase.program);
        // These two words serve the last case; the other programs never reach 0x260 or 0x2C0.
        rig.placeWords(0x260, {0x1260});
        rig.placeWords(0x2C0, {0x1260});
        const BatchResult result = executeInstructions(*rig.machine, 100, true);
        EXPECT_EQ(result.executed, testCase.executed) << testCase.name;
        EXPECT_EQ(result.idle, testCase.idle) << testCase.name;
        EXPECT_EQ(rig.machine->PC, testCase.pc) << testCase.name;
    }
}

TEST(ExecuteInstructions, WithoutIdleStopsRunsTheWholeCount) {
    MachineOnRecorder rig;
    rig.placeWords(0x200, {0xF30A});
    const BatchResult result = executeInstructions(*rig.machine, 1000, false);
    EXPECT_EQ(result.executed, 1000u);
    EXPECT_EQ(rig.machine->PC, 0x200);
    // The 1000 repeats leave PC on the key wait, so a single further instruction takes the key
    // into V3 and moves on.
    rig.machine->keys[5] = 1;
    executeInstructions(*rig.machine, 1, false);
    EXPECT_EQ(rig.machine->V[3], 5);
    EXPECT_EQ(rig.machine->PC, 0x202);
}

} // namespace
} // namespace tinkerloom::test
