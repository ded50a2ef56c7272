// The grammar and the types of the HLSL subset a shaders.fx may use, checked in one pass over
// the preprocessed tokens; the first fault is thrown as a Refusal. Its parts are in
// shader_declarations.cpp (what stands at the top of the file, and the entry points) and
// shader_statements.cpp (function bodies).
#pragma once

#include "shader_tokens.hpp"
#include "shader_types.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom::platform::shader_check {

struct Value {
    Type type;
    bool assignable = false;
};

struct Variable {
    Type type;
    bool constant = false;
    int line = 0;
};

// One of the two entry points, as the file defines it.
struct EntryPoint {
    bool defined = false;
    int line = 0;
    Type returnType;
    std::string returnSemantic;
    std::vector<Member> inputs; // every parameter, a struct's members one by one
};

class Checker {
public:
    explicit Checker(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    // The whole file, then what the entry points take and give.
    void run();

private:
    friend class Nesting;

    // --- Tokens
    const Token& peek(std::size_t ahead = 0) const;
    const Token& take();
    bool accept(std::string_view text);
    // A token that is missing is reported after the one before it, on that one's line.
    void expect(std::string_view text);
    const Token& expectIdentifier(std::string_view what);
    [[noreturn]] void unexpected(const Token& token, std::string_view expected) const;

    // --- Declarations (shader_declarations.cpp)
    void declaration();
    void structure();
    void resource(Base base);
    int registerNumber(char kind, std::string_view name);
    void staticConstant();
    void declareGlobal(const Token& name, const Variable& variable);
    void function(const Type& returnType, const Token& name);
    void parameters(EntryPoint& entry);
    std::string optionalSemantic();
    std::optional<Type> typeNamed(const Token& token) const;
    Type expectType(std::string_view what);
    void checkEntryPoints() const;
    void checkVertexEntry() const;
    void checkPixelEntry() const;

    // --- Statements and expressions (shader_statements.cpp)
    void statement();
    void block(bool functionBlock);
    void ifStatement();
    void returnStatement(const Token& keyword, bool inFunctionBlock);
    void localDeclaration(bool constant);
    void declare(const Token& name, const Variable& variable);
    // Refuses a name that a compiler takes for a word or type of its own.
    void requireNewName(const Token& name) const;
    const Variable* find(const std::string& name) const;
    void condition(const Value& value, int line) const;

    Value expression();
    Value logicalOr();
    Value logicalAnd();
    Value equality();
    Value relational();
    Value additive();
    Value multiplicative();
    Value unary();
    Value postfix();
    Value primary();
    Value name(const Token& token);
    Value call(const Token& name);
    Value construct(const Type& type, const Token& name);
    Value intrinsic(const Intrinsic& function, const Token& name, const std::vector<Value>& args);
    Value member(const Value& object, const Token& name);
    Value swizzle(const Value& object, const Token& name) const;
    Value method(const Value& object, const Token& name);
    std::vector<Value> arguments();
    Value binary(const Token& op, const Value& left, const Value& right) const;
    void requireConverts(const Value& from, const Type& to, int line, std::string_view what) const;
    std::string nameOf(const Type& type) const { return typeName(type, structures_); }

    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    int depth_ = 0;
    std::vector<Structure> structures_;
    std::map<std::string, Variable> globals_;
    std::vector<std::map<std::string, Variable>> scopes_;
    std::map<std::string, int> registers_; // "t0" -> the line that took it
    EntryPoint vertex_;
    EntryPoint pixel_;
    Type returnType_;
    std::string function_;
    bool nextInFunctionBlock_ = false; // the next statement is one of the function's own block's
    bool returned_ = false;            // the function's block has ended with its return
};

// Counts how deep statements and expressions nest while one is read: nesting past the bound is
// refused (a file of a hundred thousand '(' would otherwise exhaust the stack).
class Nesting {
public:
    Nesting(Checker& checker, int line);
    ~Nesting() { --checker_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    Checker& checker_;
};

} // namespace tinkerloom::platform::shader_check
