// Splitting one line of assembler source into its label, statement and operands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom::chip8asm {

struct SourceLine {
    std::string label;                 // "loop" for "loop: jp loop"; empty when none
    std::string constantName;          // "WIDTH" for "WIDTH = 8"; empty when none
    std::string mnemonic;              // instruction or directive as written; empty when none
    std::vector<std::string> operands; // trimmed, split at commas outside quotes
};

struct SplitLine {
    SourceLine line;
    std::optional<std::string> error;
};

SplitLine splitSourceLine(std::string_view text);

bool isNameStart(char c);
bool isNameCharacter(char c);
bool isName(std::string_view text);
std::string_view trimBlanks(std::string_view text);
std::string lowerCase(std::string_view text);

} // namespace tinkerloom::chip8asm
