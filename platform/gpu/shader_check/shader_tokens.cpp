/*
 * Cuts the text of a shader into tokens and words a token for messages. tokenize() sends a Lexer
 * once over the text: between tokens it skips blanks, comments and continued lines, counting lines
 * and noting whether a line break or a space went by. Each token carries those notes, which the
 * preprocessor uses to see where a directive begins and ends and whether a '(' touches a macro's
 * name. The list closes with an end token, on which later passes rely to stop. Text that fits no
 * token is refused by a throw with its line.
 */
#include "shader_tokens.hpp"

#include <array>
#include <cstdio>

namespace tinkerloom::platform::shader_check {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isWordCharacter(char c) {
    return isLetter(c) || isDigit(c);
}

// The operators of two characters, then those of one; longest first.
constexpr std::array<std::string_view, 14> pairs{"==", "!=", "<=", ">=", "&&", "||", "++",
                                                 "--", "+=", "-=", "*=", "/=", "%=", "::"};
// A quote is one, so that #include "x" is refused as a directive, not as a character.
constexpr std::string_view singles = "{}()[];,.:+-*/%<>=!?&|^~#\"";

std::string describeCharacter(char c) {
    // Where char is signed, a byte from 0x80 up is negative, and without the cast it would not be
    // shown as two hex digits.
    const auto byte = static_cast<unsigned char>(c);
    char text[16];
    if (byte < 0x20 || byte >= 0x7F) {
        std::snprintf(text, sizeof text, "byte 0x%02X", byte);
    } else {
        std::snprintf(text, sizeof text, "'%c'", c);
    }
    return text;
}

class Lexer {
public:
    explicit Lexer(std::string_view source) : source_(source) {}

    std::vector<Token> run() {
        // Skipping comes before the test of the end, so blanks or a comment at the end of the text
        // do not lead to a call of next().
        while (skipSpaceAndComments(), at_ < source_.size()) {
            tokens_.push_back(next());
            // Both notes describe what stood before the token just made, so they start anew for
            // the next.
            newLine_ = false;
            space_ = false;
        }
        // Marked as starting a line, so a directive on the last line ends before it.
        tokens_.push_back({TokenKind::end, "", line_, true, true});
        return std::move(tokens_);
    }

private:
    char peek(std::size_t ahead = 0) const {
        // A null character past the end is neither digit, letter nor operator, so the loops that
        // look ahead stop there.
        return at_ + ahead < source_.size() ? source_[at_ + ahead] : '\0';
    }

    void skipSpaceAndComments() {
        while (at_ < source_.size()) {
            const char c = source_[at_];
            if (c == '\n') {
                ++line_;
                newLine_ = true;
                space_ = true;
                ++at_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                space_ = true;
                ++at_;
            } else if (c == '\\' && (peek(1) == '\n' || (peek(1) == '\r' && peek(2) == '\n'))) {
                // A continued line: the directive or token goes on on the next.
                at_ += peek(1) == '\n' ? 2 : 3;
                // The line is counted but newLine_ is left alone, so a #define continued with a
                // backslash remains one directive.
                ++line_;
                space_ = true;
            } else if (c == '/' && peek(1) == '/') {
                // Stops before the line break, which the outer loop then counts and notes.
                while (at_ < source_.size() && source_[at_] != '\n') {
                    ++at_;
                }
            } else if (c == '/' && peek(1) == '*') {
                skipBlockComment();
            } else {
                return;
            }
        }
    }

    void skipBlockComment() {
        const int startLine = line_;
        at_ += 2;
        while (at_ < source_.size() && !(source_[at_] == '*' && peek(1) == '/')) {
            // Line breaks inside are counted for messages but start no new line, so a directive
            // goes on after the comment.
            line_ += source_[at_] == '\n' ? 1 : 0;
            ++at_;
        }
        if (at_ >= source_.size()) {
            throw Refusal{startLine, "the comment begun here has no end (*/)"};
        }
        at_ += 2;
        space_ = true;
    }

    Token make(TokenKind kind, std::size_t start) {
        return {kind, std::string(source_.substr(start, at_ - start)), line_, newLine_, space_};
    }

    Token next() {
        const std::size_t start = at_;
        const char c = source_[at_];
        if (isLetter(c)) {
            while (isWordCharacter(peek())) {
                ++at_;
            }
            return make(TokenKind::identifier, start);
        }
        // .5 is a number, while the '.' of .x is an operator.
        if (isDigit(c) || (c == '.' && isDigit(peek(1)))) {
            return number(start);
        }
        // Pairs are tried before single characters, so <= is not split into < and =.
        for (const std::string_view pair : pairs) {
            if (source_.substr(at_, 2) == pair) {
                at_ += 2;
                return make(TokenKind::punctuation, start);
            }
        }
        if (singles.find(c) != std::string_view::npos) {
            ++at_;
            return make(TokenKind::punctuation, start);
        }
        throw Refusal{line_, "unexpected " + describeCharacter(c) +
                                 " (only HLSL text belongs in "
                                 "the file)"};
    }

    Token number(std::size_t start) {
        bool real = false;
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
            at_ += 2;
            while (isDigit(peek()) || (peek() >= 'a' && peek() <= 'f') ||
                   (peek() >= 'A' && peek() <= 'F')) {
                ++at_;
            }
        } else {
            while (isDigit(peek())) {
                ++at_;
            }
            if (peek() == '.') {
                real = true;
                ++at_;
                while (isDigit(peek())) {
                    ++at_;
                }
            }
            // An e counts as an exponent only if a digit follows, with or without a sign. The step
            // of 2 passes the e and the sign or first digit, and the loop takes the rest.
            if ((peek() == 'e' || peek() == 'E') &&
                (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
                real = true;
                at_ += 2;
                while (isDigit(peek())) {
                    ++at_;
                }
            }
            if (peek() == 'f' || peek() == 'F') {
                real = true;
                ++at_;
            }
        }
        // Letters, digits or dots stuck to a number are gathered so that the message shows all of
        // it: 1.2.3 and 12abc are each refused whole.
        if (isWordCharacter(peek()) || peek() == '.') {
            while (isWordCharacter(peek()) || peek() == '.') {
                ++at_;
            }
            throw Refusal{line_,
                          "'" + std::string(source_.substr(start, at_ - start)) + "' is no number"};
        }
        return make(real ? TokenKind::real : TokenKind::integer, start);
    }

    std::string_view source_;
    std::size_t at_ = 0;
    int line_ = 1;
    // True at first, so a '#' at the very beginning of the text is a directive.
    bool newLine_ = true;
    bool space_ = true;
    std::vector<Token> tokens_;
};

} // namespace

std::vector<Token> tokenize(std::string_view source) {
    return Lexer(source).run();
}

std::string quoted(const Token& token) {
    if (token.kind == TokenKind::end) {
        return "the end of the file";
    }
    // A name of thousands of letters is quoted by its beginning.
    constexpr std::size_t longest = 40;
    if (token.text.size() > longest) {
        return "'" + token.text.substr(0, longest) + "...'";
    }
    return "'" + token.text + "'";
}

} // namespace tinkerloom::platform::shader_check
