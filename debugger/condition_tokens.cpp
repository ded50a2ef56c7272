/*
 * Cuts a condition's text into tokens, one for each call, and keeps no state between calls: the
 * next token is read from the end of the last one's text. After blanks, the first character
 * decides between a number, a name and the symbol table, in that order. Text that fits none of
 * them comes back as an invalid token with a finished message, not as an exception. Token texts
 * are views into the given text, so that text must outlive them.
 */
#include "condition_tokens.hpp"

#include <array>

namespace tinkerloom {

namespace {

constexpr std::int64_t largestNumber = 0xFFFFFFFF;

// A plain range test does not depend on the locale and is defined for negative char values, which
// std::isdigit is not.
bool isDigit(char letter) {
    return letter >= '0' && letter <= '9';
}

bool isLetter(char letter) {
    return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z') || letter == '_';
}

bool isNameCharacter(char letter) {
    return isLetter(letter) || isDigit(letter);
}

// The faulty run goes from `offset` up to but not including `end`; its text lets a message point
// at the whole run.
Token invalid(std::string_view text, std::size_t offset, std::size_t end, std::string problem) {
    Token token;
    token.kind = TokenKind::invalid;
    token.offset = offset;
    token.text = text.substr(offset, end - offset);
    token.problem = std::move(problem);
    return token;
}

// A number: decimal, or hexadecimal after 0x, 0X or #. A letter or digit right after it makes
// the whole run a malformed number ("12ab", "0x1G").
Token readNumber(std::string_view text, std::size_t offset) {
    // The caller has already seen a digit or # at `offset`, so the first character can be read
    // without a bounds check.
    std::size_t position = offset;
    int base = 10;
    if (text[position] == '#') {
        base = 16;
        position += 1;
    } else if (text[position] == '0' && position + 1 < text.size() &&
               (text[position + 1] == 'x' || text[position + 1] == 'X')) {
        base = 16;
        position += 2;
    }
    // Marks where the digits must begin, so that a bare "#" or "0x" can be told from a number
    // further down.
    const std::size_t digitsStart = position;
    std::int64_t value = 0;
    bool tooLarge = false;
    while (position < text.size()) {
        const int digit = base == 16 ? hexDigitValue(text[position])
                                     : (isDigit(text[position]) ? text[position] - '0' : -1);
        if (digit < 0) {
            break;
        }
        // The value is at most 0xFFFFFFFF before this step, so the largest result is 0xFFFFFFFF *
        // 16 + 15 = 0xFFFFFFFFF, and no run of digits can overflow 64 bits.
        value = value * base + digit;
        if (value > largestNumber) {
            tooLarge = true;
            value = largestNumber; // stays small enough to go on reading
        }
        position += 1;
    }
    std::size_t end = position;
    while (end < text.size() && isNameCharacter(text[end])) {
        end += 1;
    }
    const std::string_view written = text.substr(offset, end - offset);
    // Tested before the other two problems, so "0xG" is reported as not a number, while "0x" alone
    // goes on to the message about missing digits.
    if (end != position) {
        return invalid(text, offset, end, quoted(written) + " is not a number");
    }
    if (position == digitsStart) {
        return invalid(text, offset, end, quoted(written) + " needs hexadecimal digits after it");
    }
    // 4294967295 is still accepted; 4294967296 is the first number refused.
    if (tooLarge) {
        return invalid(text, offset, end,
                       quoted(written) + " is larger than 0xFFFFFFFF, the largest number");
    }
    Token token;
    token.kind = TokenKind::number;
    token.offset = offset;
    token.text = written;
    token.number = value;
    return token;
}

struct Symbol {
    std::string_view text;
    TokenKind kind;
};

// The longer spellings first, so that "<=" is not read as "<" and "=".
constexpr std::array symbols{
    Symbol{"&&", TokenKind::bothOf},
    Symbol{"||", TokenKind::eitherOf},
    Symbol{"==", TokenKind::equal},
    Symbol{"!=", TokenKind::notEqual},
    Symbol{"<=", TokenKind::lessEqual},
    Symbol{">=", TokenKind::greaterEqual},
    Symbol{"<", TokenKind::less},
    Symbol{">", TokenKind::greater},
    Symbol{"!", TokenKind::notOf},
    Symbol{"+", TokenKind::plus},
    Symbol{"-", TokenKind::minus},
    Symbol{"&", TokenKind::bitAnd},
    Symbol{"(", TokenKind::openParenthesis},
    Symbol{")", TokenKind::closeParenthesis},
    Symbol{"[", TokenKind::openBracket},
    Symbol{"]", TokenKind::closeBracket},
};

std::string hexByte(unsigned char byte) {
    // The result is always two digits, high half first: byte 0x0A gives "0A".
    constexpr std::string_view digits = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 0xF]};
}

} // namespace

int hexDigitValue(char letter) {
    if (isDigit(letter)) {
        return letter - '0';
    }
    if (letter >= 'a' && letter <= 'f') {
        return letter - 'a' + 10;
    }
    if (letter >= 'A' && letter <= 'F') {
        return letter - 'A' + 10;
    }
    return -1;
}

std::string quoted(std::string_view text) {
    constexpr std::size_t longest = 24;
    // A text of 24 characters stays whole; one of 25 keeps its first 21 and gets three dots, which
    // makes 24 again. Escapes are not counted, so each unprintable byte still adds three more
    // characters.
    const bool shortened = text.size() > longest;
    std::string result = "\"";
    for (char letter : text.substr(0, shortened ? longest - 3 : text.size())) {
        // Where char is signed, the conversion makes bytes from 0x80 up compare as 128 to 255
        // instead of as negative numbers.
        const auto byte = static_cast<unsigned char>(letter);
        if (byte < 0x20 || byte >= 0x7F) {
            result += "\\x" + hexByte(byte);
        } else {
            result += letter;
        }
    }
    result += shortened ? "...\"" : "\"";
    return result;
}

// The offset may equal the text's size, which gives the end token, but must not exceed it. A line
// break is not skipped as a blank and ends up as an unexpected byte.
Token readToken(std::string_view text, std::size_t offset) {
    while (offset < text.size() && (text[offset] == ' ' || text[offset] == '\t')) {
        offset += 1;
    }
    Token token;
    // Set before the end check, so that the end token also has a position, after any trailing
    // blanks.
    token.offset = offset;
    if (offset == text.size()) {
        return token;
    }
    const char first = text[offset];
    // A sign is never part of a number: "-5" gives a minus token and then the number 5.
    if (isDigit(first) || first == '#') {
        return readNumber(text, offset);
    }
    if (isLetter(first)) {
        std::size_t end = offset;
        while (end < text.size() && isNameCharacter(text[end])) {
            end += 1;
        }
        token.kind = TokenKind::name;
        token.text = text.substr(offset, end - offset);
        return token;
    }
    for (const Symbol& symbol : symbols) {
        // Near the end of the text substr returns fewer characters, so a final "&" fails against
        // "&&" without reading past the end and then matches "&".
        if (text.substr(offset, symbol.text.size()) == symbol.text) {
            token.kind = symbol.kind;
            token.text = text.substr(offset, symbol.text.size());
            return token;
        }
    }
    // "==" was matched above, so only an "=" without a second one arrives here; "|" below is the
    // same case.
    if (first == '=') {
        return invalid(text, offset, offset + 1, "\"=\" is not an operator: compare with \"==\"");
    }
    if (first == '|') {
        return invalid(text, offset, offset + 1,
                       "\"|\" is not an operator: join conditions with \"||\"");
    }
    const auto byte = static_cast<unsigned char>(first);
    if (byte < 0x20 || byte >= 0x7F) {
        return invalid(text, offset, offset + 1, "unexpected byte 0x" + hexByte(byte));
    }
    // A double quote is shown between single quotes, since quoted() would give three double quotes
    // in a row.
    return invalid(text, offset, offset + 1,
                   "unexpected character " +
                       (first == '"' ? std::string("'\"'") : quoted(text.substr(offset, 1))));
}

} // namespace tinkerloom
