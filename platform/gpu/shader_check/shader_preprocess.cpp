// The directives a shaders.fx may use and the expansion of its macros.
#include "shader_tokens.hpp"

#include <map>
#include <set>

namespace tinkerloom::platform::shader_check {

namespace {

// Macros that double at every level would expand for years: the text a file may come to is
// bounded, as is the depth of macros within macros.
constexpr std::size_t expandedTokenLimit = 200000;
constexpr int expansionDepthLimit = 32;

// The replacement is kept as written and expanded anew at each use, so it may name macros that are
// defined after it.
struct Macro {
    std::vector<Token> replacement;
    int line; // where it was defined; 0 for the program's own
};

// One open conditional. outerTakes is kept so that an #else inside skipped text cannot switch that
// text back on.
struct Condition {
    int line;        // of its #ifdef or #ifndef
    bool taking;     // whether its present branch is kept
    bool seenElse;   // past its #else
    bool outerTakes; // whether the text around it is kept
};

class Preprocessor {
public:
    Preprocessor(std::vector<Token> tokens, std::span<const ShaderMacro> macros)
        : tokens_(std::move(tokens)) {
        for (const ShaderMacro& macro : macros) {
            std::vector<Token> replacement = tokenize(macro.definition);
            // tokenize() closes each list with an end token; left in, it would land in the middle
            // of the shader wherever the macro is used.
            replacement.pop_back();
            macros_[macro.name] = {std::move(replacement), 0};
        }
    }

    // Goes over the tokens once, front to back, so a macro affects only the text below its
    // #define. It moves output_ out, so an object is good for one run.
    std::vector<Token> run() {
        for (std::size_t at = 0; at < tokens_.size();) {
            const Token& token = tokens_[at];
            if (token.kind == TokenKind::end) {
                break;
            }
            // Only a '#' that is first on its line begins a directive; elsewhere it is passed on
            // like other punctuation.
            if (token.startsLine && token.text == "#") {
                at = directive(at);
                continue;
            }
            if (taking()) {
                emit(token, token.line, 0);
            }
            ++at;
        }
        if (!conditions_.empty()) {
            throw Refusal{conditions_.back().line, "this #if... has no #endif"};
        }
        // The loop stops before the end token, so it is put back here: the result ends in one just
        // as the input must.
        output_.push_back(tokens_.back());
        return std::move(output_);
    }

private:
    bool taking() const { return conditions_.empty() || conditions_.back().taking; }

    // Writes one token, or in place of a macro's name its replacement, by calling itself for each
    // part. With A defined as B and B as 2, A at depth 0 emits B at depth 1, which emits 2 at
    // depth 2. Each placed token gets the line of the use, so later refusals point into the
    // shader's text and not at the #define.
    void emit(const Token& token, int line, int depth) {
        if (token.kind == TokenKind::identifier) {
            const auto macro = macros_.find(token.text);
            // A name already being expanded is left as a plain identifier, which ends a cycle:
            // with A as B and B as A, A comes out as A.
            if (macro != macros_.end() && !expanding_.contains(token.text)) {
                // Only a macro's name is stopped here. One at depth 31 still expands, and plain
                // tokens at depth 32 pass.
                if (depth >= expansionDepthLimit) {
                    throw Refusal{line, "macros nest deeper than " +
                                            std::to_string(expansionDepthLimit) + " levels here"};
                }
                expanding_.insert(token.text);
                for (const Token& part : macro->second.replacement) {
                    emit(part, line, depth + 1);
                }
                // Taken out again so that the next use of the name, even in the same replacement
                // of an outer macro, is expanded.
                expanding_.erase(token.text);
                return;
            }
        }
        // Counts all tokens written so far, those outside macros too.
        if (output_.size() >= expandedTokenLimit) {
            throw Refusal{line, "the macros expand to more than " +
                                    std::to_string(expandedTokenLimit) + " tokens here"};
        }
        Token placed = token;
        placed.line = line;
        output_.push_back(std::move(placed));
    }

    // The tokens of the directive that begins at `at` (its '#'), to the end of its line.
    std::size_t lineEnd(std::size_t at) const {
        std::size_t end = at + 1;
        // The lexer does not mark a line's start after a backslash and line break, so a directive
        // continued that way stays one run. The end token stops the search on the last line.
        while (tokens_[end].kind != TokenKind::end && !tokens_[end].startsLine) {
            ++end;
        }
        return end;
    }

    // The '#' is at `at`, the directive's word at at + 1 and the name at at + 2; a name beyond the
    // line's end does not count.
    const Token& nameOf(std::size_t at, std::size_t end, const std::string& directive) const {
        if (at + 2 >= end || tokens_[at + 2].kind != TokenKind::identifier) {
            throw Refusal{tokens_[at].line, "#" + directive + " needs a macro name"};
        }
        return tokens_[at + 2];
    }

    // Handles one directive and returns the index just past its line. The conditionals come before
    // the test of taking(), because those in skipped text must still be counted to pair each #else
    // and #endif with its own #ifdef.
    std::size_t directive(std::size_t at) {
        const std::size_t end = lineEnd(at);
        const int line = tokens_[at].line;
        if (end == at + 1 || tokens_[at + 1].kind != TokenKind::identifier) {
            if (!taking()) {
                return end;
            }
            throw Refusal{line, "'#' begins no directive"};
        }
        const std::string& name = tokens_[at + 1].text;
        if (name == "ifdef" || name == "ifndef") {
            // Worked out without refusing anything, as a skipped #ifdef may lack a name; in kept
            // text nameOf() then refuses that.
            const bool defined = end > at + 2 && tokens_[at + 2].kind == TokenKind::identifier &&
                                 macros_.contains(tokens_[at + 2].text);
            if (taking()) {
                nameOf(at, end, name);
                expectNothingAfter(at + 3, end, name);
            }
            // The comparison serves both forms: #ifdef keeps its text when defined is true,
            // #ifndef when it is false. taking() is asked before the push, so it still speaks of
            // the surrounding text.
            conditions_.push_back(
                {line, taking() && (name == "ifdef") == defined, false, taking()});
        } else if (name == "else") {
            if (conditions_.empty() || conditions_.back().seenElse) {
                throw Refusal{line, "#else without #ifdef or #ifndef"};
            }
            Condition& condition = conditions_.back();
            condition.seenElse = true;
            condition.taking = condition.outerTakes && !condition.taking;
        } else if (name == "endif") {
            if (conditions_.empty()) {
                throw Refusal{line, "#endif without #ifdef or #ifndef"};
            }
            conditions_.pop_back();
        } else if (!taking()) {
            // A skipped branch is not read.
        } else if (name == "define") {
            define(at, end);
        } else if (name == "undef") {
            // Undefining an unknown name does nothing. The program's own macros can be removed as
            // well.
            macros_.erase(nameOf(at, end, name).text);
            expectNothingAfter(at + 3, end, name);
        } else if (name == "if" || name == "elif") {
            throw Refusal{line, "#" + name + " is not supported: use #ifdef or #ifndef"};
        } else {
            throw Refusal{line, "#" + name +
                                    " is not supported (#define, #undef, #ifdef, "
                                    "#ifndef, #else and #endif are)"};
        }
        return end;
    }

    void expectNothingAfter(std::size_t at, std::size_t end, const std::string& directive) const {
        if (at < end) {
            throw Refusal{tokens_[at].line,
                          "unexpected " + quoted(tokens_[at]) + " after #" + directive};
        }
    }

    void define(std::size_t at, std::size_t end) {
        const Token& name = nameOf(at, end, "define");
        const int line = tokens_[at].line;
        // The space decides: A(1) would be a macro with parameters, while A (1) defines A as the
        // text (1).
        if (at + 3 < end && tokens_[at + 3].text == "(" && !tokens_[at + 3].spaceBefore) {
            throw Refusal{line, "macros with parameters are not supported (" + name.text + ")"};
        }
        // nameOf() has made sure that at + 3 is not past end, so a #define with a name alone gives
        // an empty replacement.
        std::vector<Token> replacement(tokens_.begin() + static_cast<std::ptrdiff_t>(at + 3),
                                       tokens_.begin() + static_cast<std::ptrdiff_t>(end));
        for (const Token& token : replacement) {
            if (token.text == "#") {
                throw Refusal{line, "'#' is not supported in a macro's text"};
            }
        }
        const auto existing = macros_.find(name.text);
        // A second definition is refused even when its text is the same as the first.
        if (existing != macros_.end()) {
            const std::string where = existing->second.line == 0
                                          ? "by Tinkerloom"
                                          : "at line " + std::to_string(existing->second.line);
            throw Refusal{line, name.text + " is already defined " + where +
                                    " (#undef it first, or use #ifndef)"};
        }
        macros_[name.text] = {std::move(replacement), line};
    }

    std::vector<Token> tokens_;
    std::map<std::string, Macro> macros_;
    std::set<std::string> expanding_;
    // The innermost conditional is last. taking() asks only that one, since each has the state
    // around it folded in.
    std::vector<Condition> conditions_;
    std::vector<Token> output_;
};

} // namespace

// The tokens must end in an end token, as those of tokenize() do: run() and lineEnd() search up to
// it.
std::vector<Token> preprocess(std::vector<Token> tokens, std::span<const ShaderMacro> macros) {
    return Preprocessor(std::move(tokens), macros).run();
}

} // namespace tinkerloom::platform::shader_check
