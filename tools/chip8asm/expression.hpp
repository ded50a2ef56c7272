// Evaluating operand expressions: numbers, names, + - * / and brackets.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tinkerloom::chip8asm {

struct Evaluation {
    std::int64_t value = 0;
    std::string error; // empty when the expression was evaluated
};

// Numbers are decimal, 0x hexadecimal or 0b binary; every name must be in `symbols`.
Evaluation evaluateExpression(std::string_view text,
                              const std::map<std::string, std::int64_t>& symbols);

} // namespace tinkerloom::chip8asm
