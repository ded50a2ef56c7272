// Arbitrary text never breaks the parser: random byte strings, and random strings of the
// condition's own tokens (which reach far deeper into it), either parse or get a message that
// names a column inside the text; whatever parses evaluates. Run in the AddressSanitizer tree
// too, where a read past the text or the stack would stop it.
#include "debugger/condition.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tinkerloom::test {
namespace {

// Parses and, if it parses, evaluates; checks the shape of an error. Returns whether it parsed.
bool parseAndEvaluate(const std::string& text, const Machine& machine) {
    const auto parsed = parseCondition(text);
    if (const auto* condition = std::get_if<Condition>(&parsed)) {
        EXPECT_EQ(condition->text, text);
        const bool once = holds(*condition, machine);
        EXPECT_EQ(holds(*condition, machine), once) << "for " << text;
        return true;
    }
    const ConditionError& error = std::get<ConditionError>(parsed);
    EXPECT_GE(error.column, 1u) << "for " << text;
    EXPECT_LE(error.column, text.size() + 1) << "for " << text;
    const std::string prefix = "col " + std::to_string(error.column) + ": ";
    EXPECT_EQ(error.message.substr(0, prefix.size()), prefix) << "for " << text;
    EXPECT_GT(error.message.size(), prefix.size()) << "for " << text;
    EXPECT_EQ(error.message.find('\n'), std::string::npos) << "for " << text;
    return false;
}

TEST(ConditionArbitraryInput, RandomBytesParseOrGetAMessage) {
    MachineOnRecorder rig;
    std::mt19937 random(20270104);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 20000; ++round) {
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        for (char& letter : text) {
            letter = static_cast<char>(byte(random));
        }
        parseAndEvaluate(text, *rig.machine);
    }
}

// Values and operators mostly in turn, as a condition has them, with any piece now and then,
// so that many strings parse and the rest fail deep inside.
TEST(ConditionArbitraryInput, RandomTokensParseOrGetAMessage) {
    MachineOnRecorder rig;
    rig.machine->I = 0x1FFFFFF; // [I+N] reads past the end of memory and wraps
    const std::vector<std::string_view> values = {
        "V0",        "vf", "I",   "PC",         "SP",      "DT",        "ST",
        "keys[15]",  "0",  "255", "0xFFFFFFFF", "#1F",     "[I]",       "[I+1]",
        "(V3 == 2)", "!",  "(",   "[",          "[0 - 1]", "stack[15]", "7",
    };
    const std::vector<std::string_view> operators = {
        "==", "!=", "<", "<=", ">", ">=", "&&", "||", "&", "+", "-", ")", "]", " ",
    };
    const std::vector<std::string_view> noise = {
        "0x", "stack[", "(", ")", "[", "]", "=", "|", "V", "\t", "!", "12ab", "",
    };
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> length(1, 16);
    std::uniform_int_distribution<int> percent(0, 99);
    const auto pick = [&](const std::vector<std::string_view>& pieces) {
        return pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    };
    int parsedCount = 0;
    for (int round = 0; round < 50000; ++round) {
        std::string text;
        bool wantsValue = true;
        for (int k = length(random); k > 0; --k) {
            if (percent(random) < 5) {
                text += pick(noise);
            } else {
                text += pick(wantsValue ? values : operators);
                wantsValue = !wantsValue;
            }
        }
        parsedCount += parseAndEvaluate(text, *rig.machine) ? 1 : 0;
    }
    // Enough of them parse that evaluation is exercised, not only the errors.
    EXPECT_GT(parsedCount, 1000);
}

} // namespace
} // namespace tinkerloom::test
