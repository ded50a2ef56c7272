// Parsing a condition: precedence climbing over the tokens, writing the steps in postfix order
// as each operator's operands are complete. Every value and every condition carries its kind,
// so that a number where a condition belongs (or the other way round) is refused where it
// stands, with its own text in the message.
#include "condition_operands.hpp"
#include "condition_tokens.hpp"
#include "debugger/condition.hpp"

#include <array>
#include <exception>
#include <optional>

namespace tinkerloom {

namespace {

// Checked while parsing and not kept in the steps: at evaluation a condition is just the integer 1
// or 0, so a mix-up let through here would go unnoticed there.
enum class ValueKind : std::uint8_t { number, condition };

// One row of the grammar. `operands` holds for both sides alike, and `op` is the step emitted once
// both sides have been parsed.
struct BinaryOperator {
    TokenKind token;
    int precedence; // the higher, the more tightly it binds
    ConditionOp op;
    ValueKind operands;
    ValueKind result;
};

// Must equal the precedence of the six comparison rows below: parseOperand passes it on to limit
// what "!" takes, and parseBinary tells a comparison by it.
constexpr int comparisonPrecedence = 3;

// A new operator needs a row here and a case in the evaluator's apply, which answers 0 for an
// operation it does not know. No two rows share a token, so the first match is the right one.
constexpr std::array binaryOperators{
    BinaryOperator{TokenKind::eitherOf, 1, ConditionOp::anyOf, ValueKind::condition,
                   ValueKind::condition},
    BinaryOperator{TokenKind::bothOf, 2, ConditionOp::allOf, ValueKind::condition,
                   ValueKind::condition},
    BinaryOperator{TokenKind::equal, 3, ConditionOp::equal, ValueKind::number,
                   ValueKind::condition},
    BinaryOperator{TokenKind::notEqual, 3, ConditionOp::notEqual, ValueKind::number,
                   ValueKind::condition},
    BinaryOperator{TokenKind::less, 3, ConditionOp::less, ValueKind::number, ValueKind::condition},
    BinaryOperator{TokenKind::lessEqual, 3, ConditionOp::lessEqual, ValueKind::number,
                   ValueKind::condition},
    BinaryOperator{TokenKind::greater, 3, ConditionOp::greater, ValueKind::number,
                   ValueKind::condition},
    BinaryOperator{TokenKind::greaterEqual, 3, ConditionOp::greaterEqual, ValueKind::number,
                   ValueKind::condition},
    BinaryOperator{TokenKind::bitAnd, 4, ConditionOp::bitAnd, ValueKind::number, ValueKind::number},
    BinaryOperator{TokenKind::plus, 5, ConditionOp::add, ValueKind::number, ValueKind::number},
    BinaryOperator{TokenKind::minus, 5, ConditionOp::subtract, ValueKind::number,
                   ValueKind::number},
};

// Null for whatever is no binary operator, closing brackets and the end of the text included; that
// is how parseBinary learns that an expression is over.
const BinaryOperator* binaryOperatorFor(TokenKind kind) {
    for (const BinaryOperator& binary : binaryOperators) {
        if (binary.token == kind) {
            return &binary;
        }
    }
    return nullptr;
}

// A value or condition parsed so far: its kind and where it stands in the text.
struct Parsed {
    ValueKind kind = ValueKind::number;
    // Tells `1 < V0 < 3`, where the advice about chaining fits, from `(1 < V0) < 3`, where the
    // left side is simply a condition in a number's place.
    bool comparison = false; // a comparison itself, not one in parentheses
    // Offsets from 0, with `end` one past the last character, so that textOf can cut the operand
    // out as it was written.
    std::size_t start = 0;
    std::size_t end = 0;
};

// What an operand's place wants, for the message when something else stands there:
// "expected WHAT after "AFTER"".
struct Expectation {
    std::string_view what;
    std::string_view after; // empty at the start of the condition
};

// Shared by all the parse functions, which look one token ahead and never go back: steps are only
// ever appended, and the first error ends the parse.
struct ParserState {
    std::string_view text;
    Token token;              // the next one, not yet taken
    std::size_t consumed = 0; // one past the last character of the tokens taken
    // Levels open at the moment, lowered again as each one closes; `values` below is a total that
    // never goes down.
    std::size_t nesting = 0;
    std::size_t values = 0;
    std::vector<ConditionStep> steps;
    std::optional<ConditionError> error;
};

void advance(ParserState& state) {
    // Measured from the token just taken, before the next is read, so that blanks between the two
    // stay out of an operand's text: once V3 is taken from `V3 == 1`, this is 2, while the next
    // token starts at 3.
    state.consumed = state.token.offset + state.token.text.size();
    state.token = readToken(state.text, state.consumed);
}

// Notes the first fault only; every parse function returns empty once there is one.
std::nullopt_t fail(ParserState& state, std::size_t offset, const std::string& message) {
    // Offsets count from 0 and columns from 1, so offset 5 is reported as "col 6". The empty
    // result lets a parse function note the fault and return in one statement.
    if (!state.error) {
        state.error =
            ConditionError{offset + 1, "col " + std::to_string(offset + 1) + ": " + message};
    }
    return std::nullopt;
}

// Fails on the next token: its own fault if it is malformed, otherwise `expected`.
std::nullopt_t failOnToken(ParserState& state, const std::string& expected) {
    if (state.token.kind == TokenKind::invalid) {
        return fail(state, state.token.offset, state.token.problem);
    }
    // The end has no text to quote, so the "found" part is left out.
    if (state.token.kind == TokenKind::end) {
        return fail(state, state.token.offset, expected);
    }
    return fail(state, state.token.offset, expected + ", found " + quoted(state.token.text));
}

std::string textOf(const ParserState& state, const Parsed& parsed) {
    return std::string(state.text.substr(parsed.start, parsed.end - parsed.start));
}

// For `V3 && V4 == 1` this names V3 and suggests "V3 != 0".
std::nullopt_t failNumberWhereCondition(ParserState& state, const Parsed& parsed) {
    const std::string written = textOf(state, parsed);
    return fail(state, parsed.start,
                quoted(written) + " is a number, not a condition: compare it, as in " +
                    quoted(written + " != 0"));
}

// `wants` completes the sentence after "but", as in "an address is a number".
std::nullopt_t failConditionWhereNumber(ParserState& state, const Parsed& parsed,
                                        const std::string& wants) {
    return fail(state, parsed.start,
                quoted(textOf(state, parsed)) + " is a condition, but " + wants);
}

// The order of the calls is the order of evaluation, so an operand's steps must be emitted before
// those of the operator using it.
void emit(ParserState& state, ConditionOp op, std::int64_t number = 0,
          MachineNumberReader read = nullptr, std::size_t element = 0) {
    state.steps.push_back(ConditionStep{op, number, read, element});
}

// Called once for each number, name and memory byte: `[I+1]` counts 3. Since only numbers and
// fields push, a condition within the limit cannot outgrow the evaluator's stack, which has the
// same size.
bool countValue(ParserState& state, std::size_t offset) {
    state.values += 1;
    if (state.values > maxConditionValues) {
        fail(state, offset,
             "a condition holds at most " + std::to_string(maxConditionValues) + " values");
        return false;
    }
    return true;
}

// Bounds the recursion through parseOperand, which would otherwise be as deep as the text has
// opening brackets; the 33rd open level is refused. After a failure the count stays raised, which
// does no harm because the parse ends there.
bool enterNesting(ParserState& state) {
    state.nesting += 1;
    if (state.nesting > maxConditionNesting) {
        fail(state, state.token.offset,
             "parentheses, brackets and \"!\" nest at most " + std::to_string(maxConditionNesting) +
                 " deep");
        return false;
    }
    return true;
}

// Declared ahead because an operand may hold a whole expression: parseEnclosed and parseOperand
// call it, and it calls parseOperand.
std::optional<Parsed> parseBinary(ParserState& state, int lowestPrecedence,
                                  const Expectation& expectation);

// The element of a list field named with its number in brackets: "keys[5]".
std::optional<std::size_t> parseElement(ParserState& state, const ConditionOperand& operand,
                                        std::size_t nameOffset) {
    const std::string name(operand.name);
    // Needs an elementCount above 0, or the subtraction would wrap round; parseName calls this for
    // lists only.
    const std::string last = std::to_string(operand.elementCount - 1);
    if (state.token.kind != TokenKind::openBracket) {
        return fail(state, nameOffset,
                    quoted(name) + " is a list of " + std::to_string(operand.elementCount) +
                        " numbers: name one, as in " + quoted(name + "[0]"));
    }
    advance(state);
    // A copy, since advance overwrites state.token and the index is still needed for the message
    // and the result.
    const Token index = state.token;
    if (index.kind != TokenKind::number) {
        return failOnToken(state, "expected an element number after " + quoted(name + "["));
    }
    // The only check of the element: the evaluator hands it to the reader as it is. A list of 16
    // takes 0 to 15.
    if (static_cast<std::uint64_t>(index.number) >= operand.elementCount) {
        return fail(state, index.offset,
                    quoted(name) + " has elements 0 to " + last + ", so not " +
                        std::string(index.text));
    }
    advance(state);
    if (state.token.kind != TokenKind::closeBracket) {
        return failOnToken(state,
                           "expected \"]\" after " + quoted(name + "[" + std::string(index.text)));
    }
    advance(state);
    return static_cast<std::size_t>(index.number);
}

// A register by its short name (V0 to VF, DT, ST) or a field by its own.
std::optional<Parsed> parseName(ParserState& state) {
    const Token name = state.token;
    const std::string_view written = name.text;
    std::optional<ConditionOperand> operand;
    std::optional<std::size_t> element;
    // The short form sets the element at once, so `vA` is element 10 of V. A bare `V` is one
    // character long and goes to the lookup by name below, which lets `V[3]` reach parseElement.
    if (written.size() == 2 && lowerCaseLetter(written[0]) == 'v' &&
        hexDigitValue(written[1]) >= 0) {
        operand = findConditionOperand("V");
        element = static_cast<std::size_t>(hexDigitValue(written[1]));
    } else if (written.size() == 2 && lowerCaseLetter(written[1]) == 't' &&
               (lowerCaseLetter(written[0]) == 'd' || lowerCaseLetter(written[0]) == 's')) {
        operand =
            findConditionOperand(lowerCaseLetter(written[0]) == 'd' ? "delayTimer" : "soundTimer");
    } else {
        operand = findConditionOperand(written);
    }
    if (!operand) {
        return fail(state, name.offset,
                    "unknown name " + quoted(written) +
                        " (registers are V0 to VF, I, PC, SP, DT and ST)");
    }
    if (!countValue(state, name.offset)) {
        return std::nullopt;
    }
    advance(state);
    // Catches `V3[1]` and `I[0]` here, with a message about the name; otherwise the bracket would
    // be left over and reported as a missing operator. V itself is a list, hence the test of
    // `element` as well as of the count.
    if ((operand->elementCount == 0 || element) && state.token.kind == TokenKind::openBracket) {
        return fail(state, state.token.offset,
                    quoted(written) + " is one number, not a list: \"[\" after it has no place");
    }
    if (operand->elementCount > 0 && !element) {
        element = parseElement(state, *operand, name.offset);
        if (!element) {
            return std::nullopt;
        }
    }
    // A field that is a single number has no element and passes 0.
    emit(state, ConditionOp::field, 0, operand->read, element.value_or(0));
    // The end is taken after parseElement, so messages quote `keys[5]` whole.
    return Parsed{ValueKind::number, false, name.offset, state.consumed};
}

// "[ADDRESS]" or "(...)": what stands inside, and the closing token.
std::optional<Parsed> parseEnclosed(ParserState& state, TokenKind closing,
                                    const Expectation& inner) {
    // Kept so that a missing closer can be reported together with the column of its opener, which
    // may lie far back.
    const std::size_t opening = state.token.offset;
    if (!enterNesting(state)) {
        return std::nullopt;
    }
    advance(state);
    // Starts again at the lowest precedence, so that even || may stand inside, whatever operator
    // surrounds the brackets.
    const std::optional<Parsed> inside = parseBinary(state, 1, inner);
    if (!inside) {
        return std::nullopt;
    }
    if (state.token.kind != closing) {
        const std::string closer = closing == TokenKind::closeBracket ? "\"]\"" : "\")\"";
        return failOnToken(state, "expected " + closer + " to close the " + quoted(inner.after) +
                                      " at col " + std::to_string(opening + 1));
    }
    advance(state);
    state.nesting -= 1;
    // The kind passes through, so `(V0 + 1)` is still a number, but `comparison` is cleared even
    // when the inside was one. The span includes both brackets.
    return Parsed{inside->kind, false, opening, state.consumed};
}

// Parses one operand with its prefix or brackets and leaves any binary operator after it untaken.
// The result may be of either kind: checking it against what the place wants is up to the caller.
std::optional<Parsed> parseOperand(ParserState& state, const Expectation& expectation) {
    const std::size_t start = state.token.offset;
    switch (state.token.kind) {
    case TokenKind::number: {
        if (!countValue(state, start)) {
            return std::nullopt;
        }
        // Emitted before advance, which replaces the token holding the number.
        emit(state, ConditionOp::number, state.token.number);
        advance(state);
        return Parsed{ValueKind::number, false, start, state.consumed};
    }
    case TokenKind::name:
        return parseName(state);
    case TokenKind::openBracket: {
        if (!countValue(state, start)) {
            return std::nullopt;
        }
        const std::optional<Parsed> address =
            parseEnclosed(state, TokenKind::closeBracket, {"a number or a register", "["});
        if (!address) {
            return std::nullopt;
        }
        // The span covers the brackets, so they and the blanks next to them are trimmed to quote
        // the condition alone: `[ V0 == 1 ]` is reported as "V0 == 1". The loops end because a
        // parsed condition has characters other than blanks.
        if (address->kind != ValueKind::number) {
            Parsed inside = *address;
            inside.start += 1;
            inside.end -= 1;
            while (state.text[inside.start] == ' ' || state.text[inside.start] == '\t') {
                inside.start += 1;
            }
            while (state.text[inside.end - 1] == ' ' || state.text[inside.end - 1] == '\t') {
                inside.end -= 1;
            }
            return failConditionWhereNumber(state, inside, "an address is a number");
        }
        // The address's steps are already out, so its value is on top of the stack when this one
        // runs. The Parsed of the address serves for the byte too: a number, spanning the
        // brackets.
        emit(state, ConditionOp::memoryByte);
        return address;
    }
    case TokenKind::openParenthesis:
        return parseEnclosed(state, TokenKind::closeParenthesis, {"a condition or a number", "("});
    case TokenKind::notOf: {
        if (!enterNesting(state)) {
            return std::nullopt;
        }
        advance(state);
        // "!" takes the comparison after it whole: "!V3 == 1" is "!(V3 == 1)", since "!" on
        // a number would be refused anyway.
        const std::optional<Parsed> operand =
            parseBinary(state, comparisonPrecedence, {"a condition", "!"});
        if (!operand) {
            return std::nullopt;
        }
        // Reached by `!V3` or `!(V0 + 1)`, where no comparison followed to make a condition of the
        // number.
        if (operand->kind != ValueKind::condition) {
            return failNumberWhereCondition(state, *operand);
        }
        state.nesting -= 1;
        emit(state, ConditionOp::negate);
        return Parsed{ValueKind::condition, false, start, state.consumed};
    }
    default:
        break;
    }
    // `after` is empty only for the very first operand, which has nothing before it to name.
    if (expectation.after.empty()) {
        return failOnToken(state, "expected " + std::string(expectation.what));
    }
    return failOnToken(state, "expected " + std::string(expectation.what) + " after " +
                                  quoted(expectation.after));
}

// Takes an operand, then folds in each operator that binds at least as tightly as
// `lowestPrecedence`. In `V0 + V1 == 3` the + reads V1 with a limit of 6, which stops at ==, and
// emits add; the loop then takes == with that sum as its left side. The steps come out as V0, V1,
// add, 3, equal.
std::optional<Parsed> parseBinary(ParserState& state, int lowestPrecedence,
                                  const Expectation& expectation) {
    std::optional<Parsed> left = parseOperand(state, expectation);
    while (left) {
        const BinaryOperator* binary = binaryOperatorFor(state.token.kind);
        // The operator stays untaken, for a caller with a lower limit to fold in or for parseWhole
        // to refuse.
        if (binary == nullptr || binary->precedence < lowestPrecedence) {
            return left;
        }
        const Token written = state.token;
        const std::string name = quoted(written.text);
        // The left side is checked before the operator is taken, so its fault is reported ahead of
        // whatever is wrong further right.
        if (binary->operands == ValueKind::condition && left->kind != ValueKind::condition) {
            return failNumberWhereCondition(state, *left);
        }
        if (binary->operands == ValueKind::number && left->kind != ValueKind::number) {
            if (left->comparison && binary->precedence == comparisonPrecedence) {
                return fail(state, written.offset,
                            "comparisons do not chain: join two of them with \"&&\"");
            }
            return failConditionWhereNumber(state, *left, name + " takes numbers");
        }
        advance(state);
        const Expectation operand{
            binary->operands == ValueKind::condition ? "a condition" : "a number or a register",
            written.text};
        // One level higher, so that equal operators group from the left: in `5 - 2 - 1` the right
        // side of the first minus stops at the second, giving (5 - 2) - 1 = 2 and not 5 - (2 - 1)
        // = 4.
        const std::optional<Parsed> right = parseBinary(state, binary->precedence + 1, operand);
        if (!right) {
            return std::nullopt;
        }
        if (binary->operands == ValueKind::condition && right->kind != ValueKind::condition) {
            return failNumberWhereCondition(state, *right);
        }
        if (binary->operands == ValueKind::number && right->kind != ValueKind::number) {
            return failConditionWhereNumber(state, *right, name + " takes numbers");
        }
        emit(state, binary->op);
        // The result becomes the left side of the next round, spanning both operands and marked if
        // it is a comparison, which is how the next operator spots a chain.
        left = Parsed{binary->result, binary->precedence == comparisonPrecedence, left->start,
                      right->end};
    }
    // Reached when the first operand failed; its fault is already noted in the state.
    return std::nullopt;
}

std::variant<Condition, ConditionError> parseWhole(std::string_view text) {
    ParserState state;
    state.text = text;
    state.token = readToken(text, 0);
    if (state.token.kind == TokenKind::end) {
        return ConditionError{1, "col 1: the condition is empty"};
    }
    const std::optional<Parsed> whole = parseBinary(state, 1, {"a condition", ""});
    // parseBinary stops at the first token it cannot use, so a leftover has to be refused here.
    // Leftovers come before the kind: `V3)` is told about the parenthesis, not that V3 is a
    // number.
    if (whole) {
        if (state.token.kind == TokenKind::closeParenthesis) {
            fail(state, state.token.offset, "\")\" closes no \"(\"");
        } else if (state.token.kind == TokenKind::closeBracket) {
            fail(state, state.token.offset, "\"]\" closes no \"[\"");
        } else if (state.token.kind != TokenKind::end) {
            failOnToken(state, "expected an operator or the end");
        } else if (whole->kind != ValueKind::condition) {
            failNumberWhereCondition(state, *whole);
        }
    }
    if (state.error) {
        return *state.error;
    }
    // The text is copied, so the condition does not depend on the caller's characters staying
    // alive.
    return Condition{std::string(text), std::move(state.steps)};
}

} // namespace

std::variant<Condition, ConditionError> parseCondition(std::string_view text) {
    try {
        return parseWhole(text);
    } catch (const std::exception&) {
        // Only allocation can fail here: of the steps, the text or a message.
        return ConditionError{1, "col 1: out of memory"};
    }
}

} // namespace tinkerloom
