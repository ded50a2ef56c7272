// The watched batch runs as the plain one where no fault it watches is met, and stops exactly
// where a look with faultAt before every instruction would.
#include "core/rule_set.hpp"
#include "core/watched_batch.hpp"
#include "session/program_file.hpp"
#include "tests/support/machine_fixture.hpp"
#include "tests/support/machine_state.hpp"
#include "tests/support/roms.hpp"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace tinkerloom::test {
namespace {

namespace fs = std::filesystem;

FaultSet allBut(Fault left) {
    FaultSet faults = FaultSet::all();
    faults.bits = static_cast<std::uint8_t>(faults.bits & ~(1u << static_cast<unsigned>(left)));
    return faults;
}

TEST(WatchedBatch, MatchesThePlainBatchOnRealPrograms) {
    SKIP_WITHOUT_ROMS();
    const fs::path folder = support::romsFolder / "schip-programs" / "roms";
    for (const char* name : {"octogon.ch8", "sweetcopter.ch8", "snake.ch8", "DVN8.ch8"}) {
        MachineOnRecorder plain, watched;
        for (MachineOnRecorder* rig : {&plain, &watched}) {
            applyRuleSet(*rig->machine, defaultRuleSet(Platform::superChip11));
            ASSERT_TRUE(loadProgram(*rig->machine, (folder / name).string()));
            reset(*rig->machine);
        }
        for (int chunk = 0; chunk < 40; ++chunk) {
            plain.machine->keys[chunk % 16] = watched.machine->keys[chunk % 16] = chunk % 2;
            const BatchResult expected = executeInstructions(*plain.machine, 5000, true);
            // They never meet the end, which the idle stop finds instead.
            const WatchedBatchResult result =
                executeInstructionsWatching(*watched.machine, 5000, true, allBut(Fault::end));
            ASSERT_EQ(result.fault, std::nullopt) << name << ": " << describeFault(*result.fault);
            ASSERT_EQ(result.batch.executed, expected.executed) << name;
            ASSERT_EQ(result.batch.idle, expected.idle) << name;
        }
        EXPECT_EQ(support::stateDifferences(support::captureMachineState(*plain.machine),
                                            support::captureMachineState(*watched.machine)),
                  "")
            << name;
    }
}

// 4 KiB from 0x200 of random instructions, most of them of the kinds that meet faults: returns,
// calls, jumps (some to themselves, some across the end of 4 KiB), loads and stores with I
// near the end of 4 KiB or, through F000 NNNN, of 64 KiB, and draws.
std::vector<std::uint8_t> faultProneProgram(std::mt19937& random) {
    std::vector<std::uint8_t> image(0x1000);
    const auto put = [&image](std::uint32_t address, unsigned word) {
        image[address] = static_cast<std::uint8_t>(word >> 8);
        image[address + 1] = static_cast<std::uint8_t>(word);
    };
    for (std::uint32_t address = 0x200; address + 4 <= image.size(); address += 2) {
        const unsigned bits = random();
        const unsigned x = (bits >> 8) & 0xF;
        const unsigned target = 0x200 + ((bits >> 4) % 0x700) * 2;
        switch (bits % 12) {
        case 0:
            put(address, bits >> 16);
            break;
        case 1:
            put(address, 0x00EE);
            break;
        case 2:
            put(address, 0x2000 | target);
            break;
        case 3:
            put(address, 0x1000 | ((bits >> 16) % 4 == 0   ? address
                                   : (bits >> 16) % 4 == 1 ? 0xFFF
                                                           : target));
            break;
        case 4:
            put(address, (bits >> 16) % 2 == 0 ? 0xAF00 | ((bits >> 17) & 0xFF)
                                               : 0xAFF0 | ((bits >> 17) & 0xF));
            break;
        case 5:
            put(address, 0xF000 | x << 8 | ((bits >> 16) % 2 == 0 ? 0x55 : 0x65));
            break;
        case 6:
            put(address, 0xF033 | x << 8);
            break;
        case 7:
        case 8:
            put(address, 0xD000 | ((bits >> 16) & 0xFFF));
            break;
        case 9:
            put(address, 0x6000 | ((bits >> 16) & 0xFFF));
            break;
        case 10:
            put(address, 0x7000 | ((bits >> 16) & 0xFFF));
            break;
        default:
            put(address, 0xF000);
            put(address + 2, 0xFF00 | ((bits >> 16) & 0xFF));
            address += 2;
            break;
        }
    }
    return image;
}

// Random programs meet faults of every kind soon; under every rule set, watching each fault on
// its own and all of them, the batch stops where looking before each instruction stops, with
// the same report and the same machine.
TEST(WatchedBatch, StopsWhereALookBeforeEachInstructionStops) {
    std::vector<FaultSet> watchedSets = {FaultSet::all()};
    for (unsigned k = 0; k < faultCount; ++k) {
        FaultSet one;
        one.add(static_cast<Fault>(k));
        watchedSets.push_back(one);
    }
    std::mt19937 random(33);
    std::array<int, faultCount> stops{};
    for (const PlatformRow& row : platformTable) {
        for (const FaultSet watched : watchedSets) {
            for (int program = 0; program < 8; ++program) {
                MachineOnRecorder stepped, batched;
                const std::vector<std::uint8_t> image = faultProneProgram(random);
                for (MachineOnRecorder* rig : {&stepped, &batched}) {
                    applyRuleSet(*rig->machine, defaultRuleSet(row.platform));
                    reset(*rig->machine);
                    std::copy(image.begin() + 0x200, image.end(),
                              rig->machine->memory.begin() + 0x200);
                }
                constexpr std::uint64_t limit = 3000;
                std::uint64_t steps = 0;
                std::optional<FaultReport> expected;
                for (; steps < limit; ++steps) {
                    expected = faultAt(*stepped.machine, watched);
                    if (expected) {
                        break;
                    }
                    executeInstruction(*stepped.machine);
                }
                const WatchedBatchResult result =
                    executeInstructionsWatching(*batched.machine, limit, false, watched);
                const std::string where = std::string(shortName(row.platform)) + ", watching " +
                                          std::to_string(watched.bits) + ", program " +
                                          std::to_string(program);
                ASSERT_EQ(result.fault, expected)
                    << where << ": " << (expected ? describeFault(*expected) : "no fault");
                ASSERT_EQ(result.batch.executed, steps) << where;
                ASSERT_EQ(support::stateDifferences(support::captureMachineState(*stepped.machine),
                                                    support::captureMachineState(*batched.machine)),
                          "")
                    << where;
                if (expected) {
                    ++stops[static_cast<unsigned>(expected->fault)];
                }
            }
        }
    }
    // The comparison covers stops at every fault, not only runs past them.
    for (unsigned k = 0; k < faultCount; ++k) {
        EXPECT_GT(stops[k], 2) << faultName(static_cast<Fault>(k));
    }
}

} // namespace
} // namespace tinkerloom::test
