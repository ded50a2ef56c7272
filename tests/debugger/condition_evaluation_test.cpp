// What conditions evaluate to on one machine state: the registers, timers, memory bytes and
// fields they name, the arithmetic, and the precedence of every operator.
#include "core/machine_fields.hpp"
#include "debugger/condition.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <variant>

namespace tinkerloom::test {
namespace {

struct ConditionOnMachine : ::testing::Test {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;

    ConditionOnMachine() {
        machine.V = {};
        machine.V[3] = 0x10;
        machine.V[0xA] = 0xFF;
        machine.V[0xF] = 1;
        machine.I = 0x300;
        machine.PC = 0x2A4;
        machine.SP = 2;
        machine.opcode = 0x1234;
        machine.delayTimer = 5;
        machine.soundTimer = 0;
        machine.stack[0] = 0x222;
        machine.keys[5] = 1;
        machine.memory[0x300] = 0x81;
        machine.memory[0x301] = 0x42;
        machine.memory[0x1FFFFFF] = 0x77;
    }

    // The outcome, or a failure that names the parse error.
    ::testing::AssertionResult holdsHere(const std::string& text) {
        const auto parsed = parseCondition(text);
        if (const auto* error = std::get_if<ConditionError>(&parsed)) {
            return ::testing::AssertionFailure() << "does not parse: " << error->message;
        }
        if (holds(std::get<Condition>(parsed), machine)) {
            return ::testing::AssertionSuccess() << "holds";
        }
        return ::testing::AssertionFailure() << "does not hold";
    }
};

struct Outcome {
    const char* text;
    bool holds;
};

// clang-format off
const Outcome outcomes[] = {
    // Registers and timers, in either case, numbers in every notation.
    {"V3 == 0x10", true},          {"v3 == 16", true},           {"V3 == #10", true},
    {"V3 != 0x10", false},         {"Va == 255", true},          {"VF == 1 && vf == 1", true},
    {"PC == 0x2A4", true},         {"pc == 0X2a4", true},        {"I == 768", true},
    {"SP == 2", true},             {"DT == 5", true},            {"st == 0", true},
    {"DT < ST", false},            {"DT > ST", true},            {"DT <= 5", true},
    {"DT >= 6", false},            {"V3\t==\t16", true},         {"V3==16&&VF!=0", true},
    // Memory bytes at a number, at I, at any value; addresses wrap round the 32 MiB.
    {"[0x300] == 0x81", true},     {"[I] == 0x81", true},        {"[I+1] == 0x42", true},
    {"[ I + V0 ] == 0x81", true},  {"[I + VF] == 0x42", true},   {"[[I + 1] + 0x2BE] == 0x81", true},
    {"[0 - 1] == 0x77", true},     {"[0x2000000 + 0x300] == 0x81", true},
    // Fields by their own names, elements of lists by number.
    {"opcode == 0x1234", true},    {"keys[5] == 1", true},       {"KEYS[4] == 1", false},
    {"stack[0] == 0x222", true},   {"V[3] == 0x10", true},       {"delayTimer == DT", true},
    // Exact arithmetic: no wrap at 8 or 32 bits, negative results.
    {"VA + 1 == 0x100", true},     {"V0 - 1 < 0", true},         {"0xFFFFFFFF + 1 > 0xFFFFFFFF", true},
    {"10 - 3 - 2 == 5", true},     {"V3 - VF - VF == 14", true},
    // & binds more loosely than + and -, more tightly than a comparison.
    {"[I] & 0x80 == 0x80", true},  {"1 + 2 & 2 == 2", true},     {"[I] & 0x80 != 0 && [I+1] & 1 == 0", true},
    // && binds more tightly than ||; ! takes the comparison after it; parentheses group.
    {"V3 == 0x10 || V3 == 1 && VF == 0", true},
    {"(V3 == 0x10 || V3 == 1) && VF == 0", false},
    {"VF == 0 && V3 == 1 || V3 == 0x10", true},
    {"!V3 == 0x10", false},        {"!(V3 == 1)", true},         {"!!(V3 == 0x10)", true},
    {"!V3 == 1 && VF == 1", true}, {"(V3 + 1) == 17", true},     {"((((V3)))) == 16", true},
};
// clang-format on

TEST_F(ConditionOnMachine, EvaluatesEachConditionOfTheTable) {
    for (const Outcome& outcome : outcomes) {
        if (outcome.holds) {
            EXPECT_TRUE(holdsHere(outcome.text)) << outcome.text;
        } else {
            EXPECT_FALSE(holdsHere(outcome.text)) << outcome.text;
        }
    }
}

// One parse serves any number of evaluations, each reading the machine as it is then.
TEST_F(ConditionOnMachine, ReadsTheMachineAtEachEvaluation) {
    const auto parsed = parseCondition("V3 == 0x11 && [I] == 0");
    ASSERT_TRUE(std::holds_alternative<Condition>(parsed));
    const Condition& condition = std::get<Condition>(parsed);
    EXPECT_EQ(condition.text, "V3 == 0x11 && [I] == 0");
    EXPECT_FALSE(holds(condition, machine));
    machine.V[3] = 0x11;
    EXPECT_FALSE(holds(condition, machine));
    machine.I = 0x400;
    EXPECT_TRUE(holds(condition, machine));
}

// Every field of the machine's list that holds a number of 32 bits or fewer can be named, and
// reads what machineNumber reads; the others are refused by name. A field added to the machine
// lands on one side of this test: in conditions, or in the list of fields they do not name.
TEST_F(ConditionOnMachine, NamesTheMachineFieldsThatHoldSmallNumbers) {
    const std::set<std::string> notNamed = {
        "memory",          "randomState",    "lastCpuTick",
        "nowTick",         "lastFrameTick",  "counterFrequency",
        "elapsedTicks",    "cpuPeriod",      "framePeriod",
        "rules",           "zeroGroupTable", "mainTable",
        "eightGroupTable", "fGroupTable",    "calendarClock",
        "frame",           "presenter",
    };
    std::set<std::string> refused;
    forEachMachineField([&](const auto& field) {
        const std::string name(field.name);
        // The last element of a list, or the field itself.
        using Member = FieldMember<decltype(field)>;
        std::size_t element = 0;
        std::string named = name;
        if constexpr (requires { std::tuple_size<Member>::value; }) {
            element = std::tuple_size_v<Member> - 1;
            named = name + "[" + std::to_string(element) + "]";
        }
        const std::optional<std::uint64_t> number = machineNumber(machine, name, element);
        const auto parsed = parseCondition(named + " == " + std::to_string(number.value_or(0)));
        if (const auto* error = std::get_if<ConditionError>(&parsed)) {
            EXPECT_NE(error->message.find("unknown name"), std::string::npos) << error->message;
            refused.insert(name);
            return;
        }
        EXPECT_TRUE(holds(std::get<Condition>(parsed), machine)) << named << " reads otherwise";
        EXPECT_TRUE(holdsHere(named + " + 1 != " + std::to_string(number.value_or(0))));
    });
    EXPECT_EQ(refused, notNamed);
}

// Steps put together by hand that do not leave one value do not hold, and read nothing past
// the stack.
TEST_F(ConditionOnMachine, StepsThatDoNotLeaveOneValueDoNotHold) {
    Condition empty;
    EXPECT_FALSE(holds(empty, machine));
    Condition twoValues;
    twoValues.steps = {{ConditionOp::number, 1}, {ConditionOp::number, 1}};
    EXPECT_FALSE(holds(twoValues, machine));
    Condition missingOperand;
    missingOperand.steps = {{ConditionOp::number, 1}, {ConditionOp::allOf}};
    EXPECT_FALSE(holds(missingOperand, machine));
    Condition tooDeep;
    tooDeep.steps.assign(maxConditionValues + 1, ConditionStep{ConditionOp::number, 1});
    EXPECT_FALSE(holds(tooDeep, machine));
}

} // namespace
} // namespace tinkerloom::test
