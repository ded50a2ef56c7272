// Running instructions in batches gives exactly the state of running them one at a time.
#include "core/execute_batch.hpp"
#include "display/image_upkeep.hpp"
#include "session/program_file.hpp"
#include "tests/support/machine_fixture.hpp"
#include "tests/support/machine_state.hpp"
#include "tests/support/roms.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace tinkerloom::test {
namespace {

namespace fs = std::filesystem;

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

TEST(ExecuteInstructions, StopsWhenTheProgramIdles) {
    struct IdleCase {
        const char* name;
        std::initializer_list<std::uint16_t> program; // from 0x200
        std::uint64_t executed;
        IdleState idle;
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
    rig.machine->keys[5] = 1;
    executeInstructions(*rig.machine, 1, false);
    EXPECT_EQ(rig.machine->V[3], 5);
    EXPECT_EQ(rig.machine->PC, 0x202);
}

} // namespace
} // namespace tinkerloom::test
