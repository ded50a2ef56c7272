// The list of the machine's fields follows the record, and the tools that read it see every
// field: the state capture's comparison (which the core fuzzer uses) and the look-up of numbers
// by name.
#include "core/machine_fields.hpp"
#include "core/pacing.hpp"
#include "core/rule_set.hpp"
#include "session/program_file.hpp"
#include "tests/support/machine_fixture.hpp"
#include "tests/support/machine_state.hpp"
#include "tests/support/roms.hpp"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <type_traits>

namespace tinkerloom::test {
namespace {

template <typename Field>
std::size_t offsetIn(const Machine& machine, const Field& field) {
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&(machine.*field.member)) -
                                    reinterpret_cast<const char*>(&machine));
}

// machineFields names the record's fields in its order, one entry per member, and each section
// is one run of fields; between two fields lies no more than the padding the second one's
// alignment needs. (That there is one entry for every field the build holds.)
TEST(MachineFields, FollowTheRecordInOrderSectionBySection) {
    MachineOnRecorder rig;
    const Machine& machine = *rig.machine;
    std::size_t end = 0;
    MachineSection section = MachineSection::memory;
    std::string previous = "the start of the record";
    forEachMachineField([&](const auto& field) {
        using Member = FieldMember<decltype(field)>;
        const std::size_t offset = offsetIn(machine, field);
        EXPECT_GE(offset, end) << field.name << " lies before " << previous << " ends";
        EXPECT_LT(offset, end + alignof(Member))
            << "something unlisted lies between " << previous << " and " << field.name;
        EXPECT_GE(field.section, section)
            << field.name << " comes after " << previous << ", of a later section";
        end = offset + sizeof(Member);
        section = field.section;
        previous = field.name;
    });
    EXPECT_LE(end, sizeof(Machine));
    EXPECT_GT(end + alignof(Machine), sizeof(Machine)) << "something unlisted ends the record";
}

// A value unlike `value`: another number, another rule set, one array element changed.
template <typename Value>
Value changed(Value value) {
    if constexpr (std::is_same_v<Value, RuleSet>) {
        value.platform = value.platform == Platform::xoChip ? Platform::chip8 : Platform::xoChip;
    } else if constexpr (std::is_enum_v<Value>) {
        using Number = std::underlying_type_t<Value>;
        value = static_cast<Value>(static_cast<Number>(value) ^ 1);
    } else if constexpr (std::is_integral_v<Value>) {
        value = static_cast<Value>(value ^ 1);
    } else {
        value[value.size() - 1] = changed(value[value.size() - 1]);
    }
    return value;
}

// One field changed, every other field and memory kept: the comparison names that field, and
// that field alone. A function of its own for each field, so that the two captured states of
// one field are gone from the stack before the next field's.
template <std::size_t index>
[[gnu::noinline]] void expectNamedWhenAloneChanged() {
    constexpr auto& field = std::get<index>(machineFields);
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    const auto before =
        std::make_unique<support::MachineState>(support::captureMachineState(machine));
    writeField(machine, field, changed(readField(machine, field)));
    const std::string differences =
        support::stateDifferences(*before, support::captureMachineState(machine));
    EXPECT_EQ(differences.substr(0, differences.find(" (")), field.name)
        << "all differences: " << differences;
}

// The upkeep of the frame image is left out: the capture brings the image up to date, which
// clears it.
TEST(MachineStateCapture, NamesEveryFieldThatHoldsStateWhenItAloneDiffers) {
    forEachMachineFieldIndex([](auto index) {
        constexpr auto& field = std::get<index>(machineFields);
        if constexpr (holdsState(field.section) &&
                      !std::is_same_v<FieldMember<decltype(field)>, MachineMemory>) {
            if (field.name != "staleImageGroups") {
                expectNamedWhenAloneChanged<index>();
            }
        }
    });
}

// The XO-CHIP state, which the capture once left out: each field named, a number with both
// values, as the fuzzer prints it when the stepped and the batched machine differ.
TEST(MachineStateCapture, SeesEachXoChipField) {
    struct XoCase {
        const char* expected;
        void (*change)(Machine&);
    } cases[] = {
        {"planeMask (1 vs 3)", [](Machine& m) { m.planeMask = 3; }},
        {"pitch (64 vs 80)", [](Machine& m) { m.pitch = 80; }},
        {"xoFlags", [](Machine& m) { m.xoFlags[15] = 7; }},
        {"audioPattern", [](Machine& m) { m.audioPattern[0] = 0xAA; }},
        {"planeColours", [](Machine& m) { m.planeColours[2] = 0xFF000000u; }},
        {"planeMask (1 vs 2), pitch (64 vs 0)",
         [](Machine& m) {
             m.planeMask = 2;
             m.pitch = 0;
         }},
    };
    for (const XoCase& xoCase : cases) {
        MachineOnRecorder one, other;
        xoCase.change(*other.machine);
        EXPECT_EQ(support::stateDifferences(support::captureMachineState(*one.machine),
                                            support::captureMachineState(*other.machine)),
                  xoCase.expected);
    }
}

TEST(MachineStateCapture, LeavesOutPcAndOpcodeWhenAskedAndTheTablesAlways) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    const support::MachineState before = support::captureMachineState(machine);
    machine.PC = 0x300;
    machine.opcode = 0x1234;
    machine.mainTable[0] = machine.mainTable[1];
    EXPECT_EQ(support::stateDifferences(before, support::captureMachineState(machine), false), "");
    EXPECT_EQ(support::stateDifferences(before, support::captureMachineState(machine)),
              "PC (512 vs 768), opcode (0 vs 4660)");
}

// A rewind's restore, by the list alone: the rules first (applyRuleSet fills the tables, and
// resets the plane mask and the draw wait), then memory and every field that holds state, and
// the whole frame image marked to be redrawn. The machine restored then runs on exactly as the
// one it was taken from.
TEST(MachineFields, AreAllARestoredMachineNeedsToRunOnAlike) {
    SKIP_WITHOUT_ROMS();
    MachineOnRecorder original, restored;
    ASSERT_TRUE(loadProgram(*original.machine,
                            (support::romsFolder / "xo-chip" / "superOctoTrackXO.ch8").string()));
    applyRuleSet(*original.machine, defaultRuleSet(Platform::xoChip));
    reset(*original.machine);
    original.machine->keys[7] = 1;
    for (int k = 0; k < 20000; ++k) {
        if (k % 10 == 0) {
            countTimersDown(*original.machine);
        }
        executeInstruction(*original.machine);
    }
    const Machine& from = *original.machine;
    Machine& to = *restored.machine;
    applyRuleSet(to, from.rules);
    std::copy(from.memory.begin(), from.memory.end(), to.memory.begin());
    forEachMachineFieldIndex([&](auto index) {
        constexpr auto& field = std::get<index>(machineFields);
        if constexpr (holdsState(field.section) &&
                      !std::is_same_v<FieldMember<decltype(field)>, MachineMemory>) {
            writeField(to, field, readField(from, field));
        }
    });
    to.staleImageGroups.fill(~0u);
    ASSERT_NE(from.planeMask, 1) << "the program should have chosen other planes by now";
    EXPECT_EQ(support::stateDifferences(support::captureMachineState(*original.machine),
                                        support::captureMachineState(to)),
              "");
    for (Machine* machine : {original.machine.get(), &to}) {
        for (int k = 0; k < 20000; ++k) {
            if (k % 10 == 0) {
                countTimersDown(*machine);
            }
            executeInstruction(*machine);
        }
    }
    EXPECT_EQ(support::stateDifferences(support::captureMachineState(*original.machine),
                                        support::captureMachineState(to)),
              "");
}

// What a debugger's conditions read: V3 == 0x10, I >= 0x300 and the like.
TEST(MachineNumber, ReadsRegistersArraysAndMemoryByName) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    machine.V[3] = 0x10;
    machine.I = 0x345;
    machine.stack[2] = 0x222;
    machine.memory[0x1FFFFFF] = 0x5A;
    machine.delayTimer.store(9);
    machine.xoFlags[15] = 0xEE;
    struct NumberCase {
        const char* name;
        std::size_t element;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"V", 3, 0x10},
        {"I", 0, 0x345},
        {"stack", 2, 0x222},
        {"memory", 0x1FFFFFF, 0x5A},
        {"delayTimer", 0, 9},
        {"xoFlags", 15, 0xEE},
        {"uniformGrid", 0, static_cast<std::uint64_t>(BlockGrid::lores)},
        {"V", 16, std::nullopt}, // past the end
        {"memory", 0x2000000, std::nullopt},
        {"I", 1, std::nullopt},         // a single number has element 0 only
        {"v", 3, std::nullopt},         // names are the fields' own
        {"rules", 0, std::nullopt},     // no number
        {"mainTable", 0, std::nullopt}, // dispatch: no state
        {"frame", 0, std::nullopt},
    };
    for (const NumberCase& numberCase : cases) {
        EXPECT_EQ(machineNumber(machine, numberCase.name, numberCase.element), numberCase.expected)
            << numberCase.name << "[" << numberCase.element << "]";
    }
}

} // namespace
} // namespace tinkerloom::test
