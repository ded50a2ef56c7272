// Malformed conditions, each with the message it gets: the column where it goes wrong and what
// was expected or found there.
#include "debugger/condition.hpp"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace tinkerloom::test {
namespace {

// Feeds malformed condition texts to parseCondition and compares each refusal, character for
// character, with the message expected. A table row pairs a text with its message, and messageFor
// turns either outcome of the parse into one string, so refusals and successes go through the same
// comparison. The later tests check the column stored in the error and the limits on nesting and
// on values, with long texts built in code. Columns count bytes from 1, and an operand missing at
// the end is reported one past the last byte.
struct Refusal {
    std::string text;
    std::string message;
};

// The message, or what parsed instead.
std::string messageFor(const std::string& text) {
    const auto parsed = parseCondition(text);
    // get_if gives null when the variant holds a parsed condition, so a text that parses falls
    // through to the marker below instead of throwing.
    if (const auto* error = std::get_if<ConditionError>(&parsed)) {
        return error->message;
    }
    // A malformed text that is accepted shows up as this marker against the expected message. The
    // bounds test expects the marker itself for texts that just fit.
    return "(parsed)";
}

// The messages are compared whole, so a change of wording, quoting or column in the parser has to
// be made here too. In "V3 == 1 || && V2 == 0" the "||" fills columns 9 and 10 and a space column
// 11, so the "&&" found in place of a condition is reported at column 12.
TEST(ConditionErrors, EachMalformedConditionGetsItsMessage) {
    // Spaces and tabs alone count as an empty condition, while a newline is refused as byte 0x0A.
    // A character outside ASCII is reported by its first byte: the two bytes C3 A9 start at column
    // 4, and the message names 0xC3. When an operand has the wrong kind, the column is the
    // operand's start, not the operator's: "V0 == (V1 == 2)" gives column 7, where the parenthesis
    // opens.
    const Refusal refusals[] = {
        // Nothing, or nothing where something must be.
        {"", "col 1: the condition is empty"},
        {" \t ", "col 1: the condition is empty"},
        {"V3 ==", "col 6: expected a number or a register after \"==\""},
        {"V3 == )", "col 7: expected a number or a register after \"==\", found \")\""},
        {"V3 == 1 &&", "col 11: expected a condition after \"&&\""},
        {"V3 == 1 || && V2 == 0", "col 12: expected a condition after \"||\", found \"&&\""},
        {"== 1", "col 1: expected a condition, found \"==\""},
        {"V3 + ", "col 6: expected a number or a register after \"+\""},
        {"!", "col 2: expected a condition after \"!\""},
        {"()", "col 2: expected a condition or a number after \"(\", found \")\""},
        {"[]", "col 2: expected a number or a register after \"[\", found \"]\""},
        // Unclosed and stray brackets.
        {"(V3 == 1", "col 9: expected \")\" to close the \"(\" at col 1"},
        {"(V3 == 1 V2", "col 10: expected \")\" to close the \"(\" at col 1, found \"V2\""},
        {"[I == 1", "col 8: expected \"]\" to close the \"[\" at col 1"},
        {"V3 == 1)", "col 8: \")\" closes no \"(\""},
        {"V3 == 1]", "col 8: \"]\" closes no \"[\""},
        {"V3 == 1 V4", "col 9: expected an operator or the end, found \"V4\""},
        // Numbers.
        {"V3 == 0x", "col 7: \"0x\" needs hexadecimal digits after it"},
        {"V3 == #", "col 7: \"#\" needs hexadecimal digits after it"},
        {"V3 == 0x1G", "col 7: \"0x1G\" is not a number"},
        {"V3 == 12ab", "col 7: \"12ab\" is not a number"},
        {"I == 0x100000000",
         "col 6: \"0x100000000\" is larger than 0xFFFFFFFF, the largest number"},
        {"I == 99999999999999999999999999",
         "col 6: \"999999999999999999999...\" is larger than 0xFFFFFFFF, the largest number"},
        // Names.
        {"VG == 1", "col 1: unknown name \"VG\" (registers are V0 to VF, I, PC, SP, DT and ST)"},
        {"V10 == 1", "col 1: unknown name \"V10\" (registers are V0 to VF, I, PC, SP, DT and ST)"},
        {"randomState == 1",
         "col 1: unknown name \"randomState\" (registers are V0 to VF, I, PC, SP, DT and ST)"},
        {"memory == 1",
         "col 1: unknown name \"memory\" (registers are V0 to VF, I, PC, SP, DT and ST)"},
        {"keys == 1", "col 1: \"keys\" is a list of 16 numbers: name one, as in \"keys[0]\""},
        {"keys[16] == 1", "col 6: \"keys\" has elements 0 to 15, so not 16"},
        {"keys[V0] == 1", "col 6: expected an element number after \"keys[\", found \"V0\""},
        {"PC[1] == 0", "col 3: \"PC\" is one number, not a list: \"[\" after it has no place"},
        {"V3[0] == 0", "col 3: \"V3\" is one number, not a list: \"[\" after it has no place"},
        {"keys[1 == 1", "col 8: expected \"]\" after \"keys[1\", found \"==\""},
        // Operators that are not.
        {"V3 = 1", "col 4: \"=\" is not an operator: compare with \"==\""},
        {"V3 == 1 | V4 == 1", "col 9: \"|\" is not an operator: join conditions with \"||\""},
        {"V3 == -1", "col 7: expected a number or a register after \"==\", found \"-\""},
        {"V3 * 2 == 1", "col 4: unexpected character \"*\""},
        {"V3 == \"1\"", "col 7: unexpected character '\"'"},
        {"V3 == 1 \n", "col 9: unexpected byte 0x0A"},
        {"V3 \xC3\xA9= 1", "col 4: unexpected byte 0xC3"},
        // Numbers where conditions belong, and conditions where numbers belong.
        {"V3", "col 1: \"V3\" is a number, not a condition: compare it, as in \"V3 != 0\""},
        {"V3 + 1",
         "col 1: \"V3 + 1\" is a number, not a condition: compare it, as in \"V3 + 1 != 0\""},
        {"V3 && V4 == 1",
         "col 1: \"V3\" is a number, not a condition: compare it, as in \"V3 != 0\""},
        {"V4 == 1 || V3",
         "col 12: \"V3\" is a number, not a condition: compare it, as in \"V3 != 0\""},
        {"!V3", "col 2: \"V3\" is a number, not a condition: compare it, as in \"V3 != 0\""},
        {"(V3)", "col 1: \"(V3)\" is a number, not a condition: compare it, as in \"(V3) != 0\""},
        {"1 < V0 < 3", "col 8: comparisons do not chain: join two of them with \"&&\""},
        {"(V1 == 2) + 1 == 3", "col 1: \"(V1 == 2)\" is a condition, but \"+\" takes numbers"},
        {"V0 == (V1 == 2)", "col 7: \"(V1 == 2)\" is a condition, but \"==\" takes numbers"},
        {"[ V0 == 1 ] == 2", "col 3: \"V0 == 1\" is a condition, but an address is a number"},
        {"V0 + !(V1 == 1)", "col 6: \"!(V1 == 1)\" is a condition, but \"+\" takes numbers"},
        // The first fault counts, though a later token is malformed too.
        {"V3 == 1 && $ == 0x", "col 12: unexpected character \"$\""},
    };
    for (const Refusal& refusal : refusals) {
        // EXPECT lets the loop go on after a mismatch, so one run shows every row that differs;
        // the text is added to tell the rows apart.
        EXPECT_EQ(messageFor(refusal.text), refusal.message) << "for " << refusal.text;
    }
}

// The column the error carries is the one its message names.
TEST(ConditionErrors, TheErrorCarriesTheColumnItNames) {
    // The text is 11 bytes long with its trailing space, so the missing condition is placed at
    // column 12. Without that space the same fault is at column 11, as in the table.
    const auto parsed = parseCondition("V3 == 1 && ");
    // The test has to stop here if the text parsed, since std::get on the other alternative
    // throws.
    ASSERT_TRUE(std::holds_alternative<ConditionError>(parsed));
    EXPECT_EQ(std::get<ConditionError>(parsed).column, 12u);
}

// Parentheses, brackets and ! nest up to the bound and no further; a condition holds up to
// maxConditionValues values and no more.
TEST(ConditionErrors, NestingAndSizeStopAtTheirBounds) {
    // Repeats the opener, then adds the inner text and as many closers. The openers used are one
    // byte long, so the opener at depth n stands at column n, which is where the expected column
    // 33 comes from.
    const auto nested = [](std::size_t depth, const std::string& open, const std::string& inner,
                           const std::string& close) {
        std::string text;
        for (std::size_t k = 0; k < depth; ++k) {
            text += open;
        }
        text += inner;
        for (std::size_t k = 0; k < depth; ++k) {
            text += close;
        }
        return text;
    };
    // Exactly at the bound the text still parses; one level more is refused at the first opener
    // beyond it.
    EXPECT_EQ(messageFor(nested(maxConditionNesting, "(", "V0 == 0", ")")), "(parsed)");
    EXPECT_EQ(messageFor(nested(maxConditionNesting + 1, "(", "V0 == 0", ")")),
              "col 33: parentheses, brackets and \"!\" nest at most 32 deep");
    // The comparison goes after the brackets because a bracketed address is a number, and a number
    // alone is not a condition.
    EXPECT_EQ(messageFor(nested(maxConditionNesting, "[", "I", "]") + " == 0"), "(parsed)");
    // "!" is a prefix with nothing to close, hence the empty closer; it counts towards the same
    // bound as the brackets.
    EXPECT_EQ(messageFor(nested(maxConditionNesting, "!", "V0 == 0", "")), "(parsed)");
    EXPECT_EQ(messageFor(nested(maxConditionNesting + 1, "!", "V0 == 0", "")),
              "col 33: parentheses, brackets and \"!\" nest at most 32 deep");
    // The nesting fault at column 33 is reported first, although this text also lacks an inner
    // condition and all its closers.
    EXPECT_EQ(messageFor(nested(100000, "(", "", "")),
              "col 33: parentheses, brackets and \"!\" nest at most 32 deep");

    // Starts with one value, and the loop adds 62 more for a bound of 64, which makes 63. The 0 in
    // the comparison is then the 64th value, so numbers count as well as registers.
    std::string sum = "V0";
    for (std::size_t k = 1; k < maxConditionValues - 1; ++k) {
        sum += "+V0";
    }
    EXPECT_EQ(messageFor(sum + " == 0"), "(parsed)");
    // One more register makes the 0 the 65th value, and the error points at it: three bytes of
    // "+V0" and four of " == " follow the sum, so the 0 stands at sum.size() + 8. With a sum of
    // 188 bytes that is column 196.
    EXPECT_EQ(messageFor(sum + "+V0 == 0"),
              "col " + std::to_string(sum.size() + 8) + ": a condition holds at most 64 values");
}

} // namespace
} // namespace tinkerloom::test
