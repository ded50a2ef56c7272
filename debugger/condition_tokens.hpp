// The tokens of a condition, read one at a time from its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tinkerloom {

enum class TokenKind : std::uint8_t {
    end,
    invalid, // `problem` says why
    number,
    name,
    openParenthesis,
    closeParenthesis,
    openBracket,
    closeBracket,
    bothOf,   // &&
    eitherOf, // ||
    notOf,    // !
    equal,
    notEqual,
    less,
    lessEqual,
    greater,
    greaterEqual,
    plus,
    minus,
    bitAnd,
};

struct Token {
    TokenKind kind = TokenKind::end;
    std::size_t offset = 0; // of its first character in the text
    std::string_view text;
    std::int64_t number = 0;
    std::string problem; // for an invalid token, without the column
};

// The letter in lower case, for names and digits that take either case.
constexpr char lowerCaseLetter(char letter) {
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

// The value of a hexadecimal digit in either case, or -1 for any other character.
int hexDigitValue(char letter);

// The token that starts at `offset` or after the spaces and tabs there.
Token readToken(std::string_view text, std::size_t offset);

// `text` in double quotes, shortened past 24 characters, with bytes that are not printable
// written as \xHH, so that a message stays one short line.
std::string quoted(std::string_view text);

} // namespace tinkerloom
