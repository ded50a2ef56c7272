/*
 * Computes the value of an operand expression directly while reading it, without building a tree.
 * Each grammar level is a method that takes its operands from the next tighter level, and all of
 * them share one read position. The first error is recorded and makes the loops of sums and
 * products stop, so the descent unwinds with placeholder zeros. The value therefore means
 * something only when the error is empty.
 */
#include "expression.hpp"

#include "source_line.hpp"

#include <cctype>

namespace tinkerloom::chip8asm {

namespace {

// Far above what 32-bit data needs, yet small enough that adding two values within the bound, or
// multiplying one by a number base, stays well inside int64. That is why those results can be
// checked after they are computed.
constexpr std::int64_t largestValue = std::int64_t{1} << 40;

// Recursive descent over: sum := product (('+'|'-') product)*,
// product := unary (('*'|'/') unary)*, unary := '-' unary | '(' sum ')' | number | name.
class ExpressionParser {
public:
    ExpressionParser(std::string_view text, const std::map<std::string, std::int64_t>& symbols)
        : text_(text), symbols_(symbols) {}

    Evaluation run() {
        Evaluation result;
        result.value = parseSum();
        skipBlanks();
        // Text left over after a full sum is an error: "1 2" stops after the 1 and reports '2'.
        if (error_.empty() && position_ < text_.size()) {
            fail("unexpected '" + std::string(text_.substr(position_)) + "'");
        }
        result.error = error_;
        return result;
    }

private:
    // Keeps only the first message, because those that follow are mostly its consequences. For "(1
    // +" the missing value is reported, and the unclosed bracket noticed while unwinding is not.
    void fail(std::string message) {
        if (error_.empty()) {
            error_ = "in '" + std::string(text_) + "': " + std::move(message);
        }
    }

    void skipBlanks() {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) {
            ++position_;
        }
    }

    // Skips blanks even when the character does not match, so blanks may surround operators and
    // brackets.
    bool take(char c) {
        skipBlanks();
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    // Returns 0 after reporting, so that the rest of the computation cannot overflow.
    std::int64_t checked(std::int64_t value) {
        if (value > largestValue || value < -largestValue) {
            fail("the value is too large");
            return 0;
        }
        return value;
    }

    // A product of two values can exceed what int64 holds, so the bound is checked by
    // division before anything is multiplied.
    std::int64_t checkedProduct(std::int64_t left, std::int64_t right) {
        if (left == 0 || right == 0) {
            return 0;
        }
        if (left > largestValue || left < -largestValue) {
            return checked(left);
        }
        // For a left side of 2^30 the limit is 1024, so a right side of 1025 is refused before the
        // multiplication. The check above has bounded left, which makes the negation safe.
        const std::int64_t limit = largestValue / (left < 0 ? -left : left);
        if (right > limit || right < -limit) {
            fail("the value is too large");
            return 0;
        }
        return left * right;
    }

    // The loop folds from the left, so 10 - 3 - 2 is 5 and not 9.
    std::int64_t parseSum() {
        std::int64_t value = parseProduct();
        while (error_.empty()) {
            if (take('+')) {
                value = checked(value + parseProduct());
            } else if (take('-')) {
                value = checked(value - parseProduct());
            } else {
                break;
            }
        }
        return value;
    }

    // Also folds from the left, and division drops the fraction towards zero: 7 / 2 * 2 is 6, and
    // -7 / 2 is -3.
    std::int64_t parseProduct() {
        std::int64_t value = parseUnary();
        while (error_.empty()) {
            if (take('*')) {
                value = checkedProduct(value, parseUnary());
            } else if (take('/')) {
                const std::int64_t divisor = parseUnary();
                // A divisor that failed to parse arrives as 0 too; its own error was recorded
                // first and remains the one reported.
                if (divisor == 0) {
                    fail("division by zero");
                    return 0;
                }
                value /= divisor;
            } else {
                break;
            }
        }
        return value;
    }

    std::int64_t parseUnary() {
        if (!error_.empty()) {
            return 0;
        }
        if (take('-')) {
            // The minus applies before any '*' or '/', and it may be repeated: --5 is 5.
            return -parseUnary();
        }
        if (take('(')) {
            const std::int64_t value = parseSum();
            if (!take(')')) {
                fail("a '(' is not closed");
            }
            return value;
        }
        skipBlanks();
        if (position_ >= text_.size()) {
            fail("a value is missing at the end");
            return 0;
        }
        const char first = text_[position_];
        if (std::isdigit(static_cast<unsigned char>(first)) != 0) {
            return parseNumber();
        }
        if (isNameStart(first)) {
            return parseName();
        }
        fail("unexpected '" + std::string(1, first) + "'");
        return 0;
    }

    // Consumes the whole run of name characters, so a stray letter is an error within the number:
    // "12ab" does not become 12 followed by a name.
    std::int64_t parseNumber() {
        int base = 10;
        if (text_.substr(position_, 2) == "0x" || text_.substr(position_, 2) == "0X") {
            base = 16;
            position_ += 2;
        } else if (text_.substr(position_, 2) == "0b" || text_.substr(position_, 2) == "0B") {
            base = 2;
            position_ += 2;
        }
        const std::size_t start = position_;
        std::int64_t value = 0;
        while (position_ < text_.size() && isNameCharacter(text_[position_])) {
            const char c =
                static_cast<char>(std::tolower(static_cast<unsigned char>(text_[position_])));
            // Starting at base marks the character as no digit until a branch says otherwise. One
            // test below then rejects both foreign characters and digits too high for the base,
            // such as the 2 in 0b12.
            int digit = base;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            }
            if (digit >= base) {
                fail("'" + std::string(1, text_[position_]) + "' is not a digit of a base " +
                     std::to_string(base) + " number");
                return 0;
            }
            // 0x1F runs through 1 and then 1 * 16 + 15 = 31. Checking at each digit keeps a very
            // long number from overflowing.
            value = checked(value * base + digit);
            ++position_;
        }
        // Reached with a bare prefix such as "0x".
        if (position_ == start) {
            fail("a number has no digits");
        }
        return value;
    }

    // The lookup is exact, so a name must be written in the same case as in the symbol table.
    std::int64_t parseName() {
        const std::size_t start = position_;
        while (position_ < text_.size() && isNameCharacter(text_[position_])) {
            ++position_;
        }
        const std::string name(text_.substr(start, position_ - start));
        const auto found = symbols_.find(name);
        if (found == symbols_.end()) {
            fail("unknown name '" + name + "'");
            return 0;
        }
        return found->second;
    }

    std::string_view text_;
    // Held by reference, so the table must outlive the parser; evaluateExpression uses the parser
    // for a single call only.
    const std::map<std::string, std::int64_t>& symbols_;
    std::size_t position_ = 0;
    std::string error_;
};

} // namespace

Evaluation evaluateExpression(std::string_view text,
                              const std::map<std::string, std::int64_t>& symbols) {
    return ExpressionParser(text, symbols).run();
}

} // namespace tinkerloom::chip8asm
