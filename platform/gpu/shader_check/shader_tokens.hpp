// The file's text as tokens, after its directives: the first stage of the shader check.
#pragma once

#include "platform/gpu/gpu_descriptions.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom::platform::shader_check {

// A fault found at a line; thrown by each stage and turned into the one refusal.
struct Refusal {
    int line;
    std::string message;
};

enum class TokenKind { identifier, integer, real, punctuation, end };

struct Token {
    TokenKind kind;
    std::string text;
    int line;
    bool startsLine = false; // the first token on its line (where a directive may begin)
    bool spaceBefore = false;
};

// Every token of the text in order, the last of kind `end` (at the last line). Refuses
// characters outside HLSL's, unterminated comments and malformed numbers.
std::vector<Token> tokenize(std::string_view source);

// Runs the directives (#define NAME text, #undef, #ifdef, #ifndef, #else, #endif) and expands
// the macros, the given ones first; a token from a macro keeps the line of the name it
// replaced. Refuses other directives, macros with parameters and expansions past a bound.
std::vector<Token> preprocess(std::vector<Token> tokens, std::span<const ShaderMacro> macros);

// The token as a message quotes it.
std::string quoted(const Token& token);

} // namespace tinkerloom::platform::shader_check
