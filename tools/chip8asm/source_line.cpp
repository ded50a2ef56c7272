/*
 * Takes one source line apart from left to right: the comment is cut off, blanks are trimmed, and
 * the character after the leading name decides whether that name is a label, a constant or a
 * mnemonic. What follows a mnemonic is then split at commas. The helpers hand views of the
 * caller's text to one another, while the result holds copies and may outlive that text. Only the
 * shape of the line is judged here, not whether a mnemonic or a name is known.
 */
#include "source_line.hpp"

#include <cctype>

namespace tinkerloom::chip8asm {

// Accepting '.' lets dotted words pass as labels and mnemonics. The cast matters because isalpha
// is undefined for a negative char, which bytes above 127 can be.
bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

bool isNameCharacter(char c) {
    return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool isName(std::string_view text) {
    if (text.empty() || !isNameStart(text.front())) {
        return false;
    }
    for (char c : text) {
        if (!isNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    // '\r' counts as a blank so that lines of a CRLF file lose their trailing carriage return.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lowerCase(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

namespace {

// The text before a ';' that is not inside a string, or an error for an open string.
std::optional<std::string_view> withoutComment(std::string_view text) {
    // Quotes have no escape form: each one flips the state. In `x "a;b" ; note` the first ';' is
    // inside the string and the cut comes at the second, so quotes within a comment are not looked
    // at.
    bool inString = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '"') {
            inString = !inString;
        } else if (text[index] == ';' && !inString) {
            return text.substr(0, index);
        }
    }
    if (inString) {
        return std::nullopt;
    }
    return text;
}

std::vector<std::string> splitOperands(std::string_view text) {
    std::vector<std::string> operands;
    bool inString = false;
    std::size_t start = 0;
    // Runs one step past the end so that the last operand is stored by the same branch as the
    // others. `1,,2` gives "1", "" and "2", and a trailing comma gives a final ""; splitSourceLine
    // turns such empty entries into an error.
    for (std::size_t index = 0; index <= text.size(); ++index) {
        if (index < text.size() && text[index] == '"') {
            inString = !inString;
        }
        if (index == text.size() || (text[index] == ',' && !inString)) {
            operands.emplace_back(trimBlanks(text.substr(start, index - start)));
            start = index + 1;
        }
    }
    return operands;
}

std::size_t nameLength(std::string_view text) {
    std::size_t length = 0;
    if (!text.empty() && isNameStart(text.front())) {
        while (length < text.size() && isNameCharacter(text[length])) {
            ++length;
        }
    }
    return length;
}

} // namespace

SplitLine splitSourceLine(std::string_view text) {
    SplitLine result;
    const auto code = withoutComment(text);
    if (!code) {
        result.error = "a string is not closed with '\"'";
        return result;
    }
    std::string_view rest = trimBlanks(*code);

    std::size_t length = nameLength(rest);
    if (length > 0) {
        const std::string_view after = trimBlanks(rest.substr(length));
        if (!after.empty() && after.front() == ':') {
            result.line.label = std::string(rest.substr(0, length));
            // With the label removed, the leading name is measured again: "loop: jp loop"
            // continues with "jp loop" and length 2.
            rest = trimBlanks(after.substr(1));
            length = nameLength(rest);
        } else if (!after.empty() && after.front() == '=') {
            result.line.constantName = std::string(rest.substr(0, length));
            const std::string_view value = trimBlanks(after.substr(1));
            if (value.empty()) {
                result.error = "'" + result.line.constantName + " =' needs a value";
                return result;
            }
            // The value stays one operand, commas included, and is left for the caller to
            // evaluate.
            result.line.operands.emplace_back(value);
            return result;
        }
    }
    // A blank line, a comment alone and a label alone are all valid and leave the mnemonic empty.
    if (rest.empty()) {
        return result;
    }
    if (length == 0) {
        result.error =
            "expected an instruction, a directive or a label, not '" + std::string(rest) + "'";
        return result;
    }
    result.line.mnemonic = std::string(rest.substr(0, length));
    const std::string_view operandText = trimBlanks(rest.substr(length));
    if (!operandText.empty()) {
        result.line.operands = splitOperands(operandText);
        for (const std::string& operand : result.line.operands) {
            if (operand.empty()) {
                result.error = "an operand is missing between commas";
                return result;
            }
        }
    }
    return result;
}

} // namespace tinkerloom::chip8asm
