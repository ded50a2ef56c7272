// The bodies of vs_main and ps_main: statements, expressions and their types.
#include "shader_parser.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace tinkerloom::platform::shader_check {

namespace {

bool isOperator(const Token& token, std::initializer_list<std::string_view> texts) {
    // Words never match, since only punctuation is compared.
    return token.kind == TokenKind::punctuation &&
           std::find(texts.begin(), texts.end(), token.text) != texts.end();
}

// The components a swizzle names, 0 to 3, or -1 for a letter that is none.
int componentIndex(char letter, std::string_view set) {
    // The place in the set is the component: z in xyzw is 2, and so is b in rgba.
    const std::size_t at = set.find(letter);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

} // namespace

// --- Statements -----------------------------------------------------------------------------

void Checker::statement() {
    // Lives as long as the statement is being read. statement(), expression() and unary() each
    // hold one, and every way in which the parser comes to call itself passes through one of the
    // three.
    const Nesting nesting(*this, peek().line);
    // Only a statement of the function's own block may be its return.
    const bool inFunctionBlock = nextInFunctionBlock_;
    // Cleared before anything inside is read, so the statement under an if reads false here and
    // its return is refused. block() sets it afresh before each of its statements.
    nextInFunctionBlock_ = false;
    const Token& first = peek();
    if (first.text == "{") {
        // Braces within a function's body pass false, so a return inside them is refused too.
        block(false);
        return;
    }
    if (first.kind == TokenKind::identifier) {
        if (first.text == "if") {
            ifStatement();
            return;
        }
        if (first.text == "for") {
            // What a loop computes does not reach the picture: with one, Wine's ps_main draws
            // nothing or the wrong colour.
            throw Refusal{first.line, "for is not supported: Wine's HLSL compiler gets loops "
                                      "wrong (write the steps out)"};
        }
        if (first.text == "return") {
            returnStatement(take(), inFunctionBlock);
            return;
        }
        if (first.text == "break" || first.text == "continue") {
            throw Refusal{first.line,
                          first.text + " is not supported: Wine's HLSL compiler lacks it"};
        }
        if (first.text == "while" || first.text == "do" || first.text == "switch" ||
            first.text == "discard") {
            throw Refusal{first.line, first.text + " is not supported (if and return are)"};
        }
        if (first.text == "static") {
            throw Refusal{first.line, "a static local is not supported"};
        }
        if (first.text == "const") {
            take();
            localDeclaration(true);
            return;
        }
        if (typeNamed(first)) {
            localDeclaration(false);
            return;
        }
        // Two words in a row whose first is not a variable are taken for a misspelt type;
        // otherwise the message would be about the second word.
        if (peek(1).kind == TokenKind::identifier && !find(first.text)) {
            throw Refusal{first.line, "unknown type " + quoted(first)};
        }
    }
    if (accept(";")) {
        return;
    }
    // The value is dropped: an expression is read here for its checks alone.
    expression();
    expect(";");
}

// Reads a braced list of statements in a scope of its own, whose names are gone after the '}'.
// functionBlock tells each statement, through nextInFunctionBlock_, whether a return may stand
// there.
void Checker::block(bool functionBlock) {
    const int opening = peek().line;
    expect("{");
    scopes_.emplace_back();
    while (!accept("}")) {
        // Caught here so that the message names the line of the opening brace and not the end of
        // the file.
        if (peek().kind == TokenKind::end) {
            throw Refusal{opening, "the '{' here has no closing '}'"};
        }
        nextInFunctionBlock_ = functionBlock;
        statement();
    }
    scopes_.pop_back();
}

void Checker::ifStatement() {
    const Token& keyword = take();
    expect("(");
    condition(expression(), keyword.line);
    expect(")");
    // A branch without braces needs its own scope, or the x of `if (a) float x = 1;` would stay
    // visible after the if. A braced branch opens another scope within this one.
    scopes_.emplace_back();
    statement();
    scopes_.pop_back();
    // The innermost if reads on first, so an else goes to the nearest one. An else if needs no
    // case of its own, being an else whose statement is an if.
    if (peek().text != "else") {
        return;
    }
    take();
    scopes_.emplace_back();
    statement();
    scopes_.pop_back();
}

// The return has to be the last thing in the function's own block. The checks run in the order of
// the text: its place, that it has a value, that the value converts to returnType_, and that a '}'
// follows.
void Checker::returnStatement(const Token& keyword, bool inFunctionBlock) {
    // Wine's compiler carries on past a return inside an if: the function would give
    // what its last return gives there, and something else elsewhere.
    if (!inFunctionBlock) {
        throw Refusal{keyword.line, "a return inside an if is not supported (Wine's "
                                    "HLSL compiler runs on past it): keep the value in a variable "
                                    "and return it at the end of " +
                                        function_};
    }
    if (peek().text == ";") {
        throw Refusal{keyword.line, function_ + " must return a " + nameOf(returnType_)};
    }
    const Value value = expression();
    requireConverts(value, returnType_, keyword.line, "for what " + function_ + " returns");
    expect(";");
    // (At the end of the file the block says that its '}' is missing.)
    if (peek().text != "}" && peek().kind != TokenKind::end) {
        throw Refusal{peek().line, "nothing may follow the return of " + function_ + " (line " +
                                       std::to_string(keyword.line) + ")"};
    }
    // Reached only once all the checks have passed, so a refused return never sets it.
    returned_ = true;
}

// Reads one type and then one or more names separated by commas, each with its own optional value.
// For a const the value is required.
void Checker::localDeclaration(bool constant) {
    const Type type = expectType("a type");
    do {
        const Token& name = expectIdentifier("a variable's name");
        if (peek().text == "[") {
            throw Refusal{name.line, "arrays are not supported"};
        }
        if (accept("=")) {
            // The value is read before the name is declared. So in `float x = x;` the right x is
            // an outer one or unknown, while in `float a = 1, b = a;` b can already use a.
            const Value value = expression();
            requireConverts(value, type, name.line, "for " + name.text);
        } else if (constant) {
            throw Refusal{name.line, "the constant " + name.text + " needs a value"};
        }
        // The constant flag comes back in name(), which makes the variable not assignable.
        declare(name, {type, constant, name.line});
    } while (accept(","));
    expect(";");
}

void Checker::requireNewName(const Token& name) const {
    // glslang's output is GLSL, which keeps names beginning with gl_ for itself.
    if (typeNamed(name) || isReservedWord(name.text) || findIntrinsic(name.text) != nullptr ||
        name.text.starts_with("gl_")) {
        throw Refusal{name.line, quoted(name) + " is a word of HLSL's own: choose another name"};
    }
}

// Puts a variable into the innermost scope, which must exist. Only that scope is searched for an
// earlier one, so an inner block may reuse a name from an outer block or a global, and hides it
// until its '}'.
void Checker::declare(const Token& name, const Variable& variable) {
    requireNewName(name);
    std::map<std::string, Variable>& scope = scopes_.back();
    const auto earlier = scope.find(name.text);
    if (earlier != scope.end()) {
        throw Refusal{name.line, name.text + " is already declared at line " +
                                     std::to_string(earlier->second.line)};
    }
    scope[name.text] = variable;
}

// Looks from the innermost scope outwards and then among the globals, so the nearest declaration
// wins. Gives null for an unknown name. The pointer leads into the scope's map and must not be
// kept beyond that scope.
const Variable* Checker::find(const std::string& name) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
        const auto found = scope->find(name);
        if (found != scope->end()) {
            return &found->second;
        }
    }
    const auto global = globals_.find(name);
    return global == globals_.end() ? nullptr : &global->second;
}

// A vector is refused, also one that comes of comparing vectors: with a and b as float3, a < b is
// three booleans and not a condition.
void Checker::condition(const Value& value, int line) const {
    if (!isNumeric(value.type) || value.type.size != 1) {
        throw Refusal{line, "a condition is one value, not a " + nameOf(value.type)};
    }
}

// The last argument only says where the value was to go, for the message; converts() decides.
void Checker::requireConverts(const Value& from, const Type& to, int line,
                              std::string_view what) const {
    if (!converts(from.type, to)) {
        throw Refusal{line, "cannot make a " + nameOf(to) + " of a " + nameOf(from.type) + " (" +
                                std::string(what) + ")"};
    }
}

// --- Expressions ----------------------------------------------------------------------------

Value Checker::expression() {
    // An assignment is read here, and the operators below it by a chain of methods in which each
    // takes its operands from the next, tighter one: logicalOr, logicalAnd, equality, relational,
    // additive, multiplicative, unary, postfix, primary. In a + b * c, additive() reads a, and
    // multiplicative() then hands it b * c as one operand.
    const Nesting nesting(*this, peek().line);
    const Value left = logicalOr();
    const Token& op = peek();
    if (op.text == "?") {
        throw Refusal{op.line, "the ?: operator is not supported: Wine's HLSL compiler lacks it "
                               "(use if)"};
    }
    if (!isOperator(op, {"=", "+=", "-=", "*=", "/=", "%="})) {
        return left;
    }
    take();
    // The left side was read as a whole operator expression, so a + b = c gets this far with a + b
    // on the left and is refused here.
    if (!left.assignable) {
        throw Refusal{op.line, "the left of '" + op.text + "' cannot be assigned to"};
    }
    // Calling expression() again makes assignment group from the right: a = b = c reads b = c
    // first and assigns its value to a.
    const Value right = expression();
    if (op.text == "=") {
        requireConverts(right, left.type, op.line, "in the assignment");
    } else {
        // A compound assignment is checked as its operator and then an assignment. For += the
        // token is cut to +, binary() gives the type of left + right, and that must convert back
        // to the left's type. So %= with a float is refused just as % is.
        const Token arithmetic{TokenKind::punctuation, op.text.substr(0, 1), op.line};
        requireConverts(binary(arithmetic, left, right), left.type, op.line,
                        "in '" + op.text + "'");
    }
    // The result is a value and not a variable, so (a = b) = c is refused.
    return {left.type, false};
}

// These levels share one form: read an operand, then fold in each further one while an operator of
// the level follows. && is read one level down and so binds tighter than ||.
Value Checker::logicalOr() {
    Value left = logicalAnd();
    while (isOperator(peek(), {"||"})) {
        const Token& op = take();
        left = binary(op, left, logicalAnd());
    }
    return left;
}

Value Checker::logicalAnd() {
    Value left = equality();
    while (isOperator(peek(), {"&&"})) {
        const Token& op = take();
        left = binary(op, left, equality());
    }
    return left;
}

// Comparisons by size are read one level down, so a < b == c < d compares the two results.
Value Checker::equality() {
    Value left = relational();
    while (isOperator(peek(), {"==", "!="})) {
        const Token& op = take();
        left = binary(op, left, relational());
    }
    return left;
}

Value Checker::relational() {
    Value left = additive();
    while (isOperator(peek(), {"<", ">", "<=", ">="})) {
        const Token& op = take();
        left = binary(op, left, additive());
    }
    return left;
}

// The loop groups from the left: in a - b - c, left becomes a - b before c is taken from it.
Value Checker::additive() {
    Value left = multiplicative();
    while (isOperator(peek(), {"+", "-"})) {
        const Token& op = take();
        left = binary(op, left, multiplicative());
    }
    return left;
}

Value Checker::multiplicative() {
    Value left = unary();
    while (isOperator(peek(), {"*", "/", "%"})) {
        const Token& op = take();
        left = binary(op, left, unary());
    }
    return left;
}

// Reads prefix operators and casts, whose operand is again a unary, so that - -x and !!x work.
// Anything else goes to postfix(), which therefore binds tighter: -v.x negates the component.
Value Checker::unary() {
    const Nesting nesting(*this, peek().line);
    const Token& op = peek();
    if (isOperator(op, {"-", "+", "!"})) {
        take();
        const Value operand = unary();
        if (!isNumeric(operand.type)) {
            throw Refusal{op.line,
                          "'" + op.text + "' needs a number, not a " + nameOf(operand.type)};
        }
        // '!' gives a boolean for each component, so on a float3 it gives three; '-' and '+' keep
        // the operand's type.
        return {op.text == "!" ? Type{Base::boolean, operand.type.size} : operand.type, false};
    }
    if (isOperator(op, {"++", "--"})) {
        take();
        const Value operand = unary();
        if (!operand.assignable || !isNumeric(operand.type)) {
            throw Refusal{op.line, "'" + op.text + "' needs a variable"};
        }
        return {operand.type, false};
    }
    // Three tokens tell a cast from a value in parentheses: (float3)x is a cast, while in
    // (float3(a, b, c)) a '(' and not a ')' follows the type.
    if (op.text == "(" && numericTypeNamed(peek(1).text) && peek(2).text == ")") {
        take();
        const Type target = expectType("a type");
        // Takes the ')' that the lookahead has already seen.
        take();
        // Only the next unary is cast, so (float3)a * b casts a and then multiplies.
        const Value operand = unary();
        // The sizes must agree unless a single value is spread over the target: (float3)1.0 is
        // accepted, while a float4 has to be cut down with .xyz first.
        if (!isNumeric(operand.type) ||
            (operand.type.size != target.size && operand.type.size != 1)) {
            throw Refusal{op.line, "cannot make a " + nameOf(target) + " of a " +
                                       nameOf(operand.type) + " (in the cast)"};
        }
        return {target, false};
    }
    return postfix();
}

// Applies suffixes from left to right until none follows, each to the result of the one before: in
// t.Sample(s, uv).rgb the swizzle works on what Sample gives.
Value Checker::postfix() {
    Value value = primary();
    while (true) {
        const Token& op = peek();
        if (op.text == ".") {
            take();
            value = member(value, expectIdentifier("a member's name"));
        } else if (isOperator(op, {"++", "--"})) {
            take();
            if (!value.assignable || !isNumeric(value.type)) {
                throw Refusal{op.line, "'" + op.text + "' needs a variable"};
            }
            // The result of x++ is a value, so a second ++ or an assignment to it is refused.
            value.assignable = false;
        } else if (op.text == "[") {
            throw Refusal{op.line, "indexing with [] is not supported (use .x, .y ...)"};
        } else {
            return value;
        }
    }
}

Value Checker::primary() {
    const Token& token = take();
    switch (token.kind) {
    // Base 0 lets strtoull read hexadecimal after 0x and octal after a leading 0. 2147483647
    // passes and 2147483648 does not, even after a minus, which is a token of its own and is read
    // by unary(). A number too long for strtoull comes back as its largest value and is refused as
    // well.
    case TokenKind::integer:
        // A compiler refuses a literal past 32 bits, or reads it as another type.
        if (std::strtoull(token.text.c_str(), nullptr, 0) > 0x7FFFFFFFu || token.text.size() > 12) {
            throw Refusal{token.line, quoted(token) + " is larger than an int holds"};
        }
        return {Type{Base::integer, 1}, false};
    case TokenKind::real:
        // strtod stops before a trailing f, and gives infinity for a literal such as 1e999.
        if (!std::isfinite(std::strtod(token.text.c_str(), nullptr))) {
            throw Refusal{token.line, quoted(token) + " is larger than a float holds"};
        }
        return {Type{Base::floating, 1}, false};
    case TokenKind::identifier:
        return name(token);
    case TokenKind::punctuation:
        if (token.text == "(") {
            const Value inner = expression();
            expect(")");
            // Parentheses drop assignability, so (a) = b is refused.
            return {inner.type, false};
        }
        break;
    case TokenKind::end:
        break;
    }
    unexpected(token, "a value");
}

// The order matters: a '(' after the name makes it a call before variables are looked up, so a
// variable never stands for a function. Types are tried last, only to word the refusal better.
Value Checker::name(const Token& token) {
    if (token.text == "true" || token.text == "false") {
        return {Type{Base::boolean, 1}, false};
    }
    if (peek().text == "(") {
        return call(token);
    }
    if (const Variable* variable = find(token.text)) {
        return {variable->type, !variable->constant};
    }
    if (typeNamed(token)) {
        throw Refusal{token.line, "the type " + token.text + " stands where a value belongs"};
    }
    throw Refusal{token.line, "unknown name " + quoted(token)};
}

std::vector<Value> Checker::arguments() {
    std::vector<Value> values;
    // name() has only looked at the '(', so it is taken here. After each comma a value must
    // follow, so f(a,) is refused.
    expect("(");
    if (accept(")")) {
        return values;
    }
    do {
        values.push_back(expression());
    } while (accept(","));
    expect(")");
    return values;
}

// Types come first, as float4(...) is read like a call. Arguments are read only for types and
// intrinsics; other names are refused at once, with the most specific reason found.
Value Checker::call(const Token& name) {
    if (std::optional<Type> type = numericTypeNamed(name.text)) {
        return construct(*type, name);
    }
    const Intrinsic* function = findIntrinsic(name.text);
    if (function != nullptr) {
        return intrinsic(*function, name, arguments());
    }
    if (std::optional<std::string> reason = unsupportedIntrinsicReason(name.text)) {
        throw Refusal{name.line, *reason};
    }
    if (name.text == "vs_main" || name.text == "ps_main") {
        throw Refusal{name.line, name.text + " is an entry point, which nothing calls"};
    }
    throw Refusal{name.line, "unknown function " + quoted(name)};
}

// Counts components and not arguments: float4(uv, 0, 1) with a float2 uv gives 2 + 1 + 1 = 4. One
// value is not spread here, so float3(1.0) is refused, while the cast (float3)1.0 is not.
Value Checker::construct(const Type& type, const Token& name) {
    const std::vector<Value> args = arguments();
    int components = 0;
    for (const Value& arg : args) {
        if (!isNumeric(arg.type)) {
            throw Refusal{name.line, name.text + "(...) takes numbers, not a " + nameOf(arg.type)};
        }
        components += arg.type.size;
    }
    if (components != type.size) {
        throw Refusal{name.line, name.text + "(...) needs " + std::to_string(type.size) +
                                     " values, not " + std::to_string(components)};
    }
    return {type, false};
}

Value Checker::intrinsic(const Intrinsic& function, const Token& name,
                         const std::vector<Value>& args) {
    const std::string called(function.name);
    // The rules below index args without looking, so the arity in the table must match the rule:
    // dot needs 2.
    if (static_cast<int>(args.size()) != function.arity) {
        throw Refusal{name.line,
                      called + " takes " + std::to_string(function.arity) +
                          (function.arity == 1 ? " argument, not " : " arguments, not ") +
                          std::to_string(args.size())};
    }
    int size = 1;
    bool allIntegers = true;
    for (const Value& arg : args) {
        if (!isNumeric(arg.type)) {
            throw Refusal{name.line, called + " takes numbers, not a " + nameOf(arg.type)};
        }
        // Single values go with any vector, but all vectors must agree. Sizes 3, 1, 3 leave size
        // at 3; with 2 and then 3 the second vector is refused.
        if (arg.type.size != 1 && size != 1 && arg.type.size != size) {
            throw Refusal{name.line, called + " is given vectors of different sizes"};
        }
        size = std::max(size, arg.type.size);
        // One argument that is not an integer, a boolean included, makes a componentwise result
        // floating.
        allIntegers = allIntegers && arg.type.base == Base::integer;
    }
    switch (function.rule) {
    case IntrinsicRule::componentwise:
        return {Type{allIntegers ? Base::integer : Base::floating, size}, false};
    case IntrinsicRule::dot:
        // The loop above lets a single value stand beside a vector, which dot does not take.
        if (args[0].type.size != args[1].type.size) {
            throw Refusal{name.line, "dot takes two vectors of one size"};
        }
        return {Type{Base::floating, 1}, false};
    case IntrinsicRule::length:
        return {Type{Base::floating, 1}, false};
    case IntrinsicRule::normalize:
        return {Type{Base::floating, size}, false};
    }
    // Each rule above returns. A new IntrinsicRule needs its own case, or its calls would end here
    // with a default Value.
    return {};
}

Value Checker::member(const Value& object, const Token& name) {
    // A '(' after the name makes it a method, whatever the object is; method() refuses objects
    // that are no textures.
    if (peek().text == "(") {
        return method(object, name);
    }
    if (object.type.base == Base::structure) {
        const Structure& structure = structures_[static_cast<std::size_t>(object.type.structure)];
        for (const Member& candidate : structure.members) {
            if (candidate.name == name.text) {
                // A member can be assigned to just when its object can, so the members of a
                // constant structure are constant.
                return {candidate.type, object.assignable};
            }
        }
        throw Refusal{name.line, structure.name + " has no member " + quoted(name)};
    }
    return swizzle(object, name);
}

Value Checker::swizzle(const Value& object, const Token& name) const {
    if (!isNumeric(object.type)) {
        throw Refusal{name.line, "a " + nameOf(object.type) + " has no member " + quoted(name)};
    }
    if (object.type.size == 1) {
        throw Refusal{name.line,
                      "a " + nameOf(object.type) + " is one value, without ." + name.text};
    }
    const std::string_view letters = name.text;
    // The first letter chooses the set for all of them, so the two cannot be mixed: .xg looks for
    // g in xyzw and is refused.
    const std::string_view set =
        componentIndex(letters[0], "rgba") >= 0 ? std::string_view("rgba") : "xyzw";
    std::array<bool, 4> used{};
    bool repeats = false;
    if (letters.size() > 4) {
        throw Refusal{name.line, "." + name.text + " names more than four components"};
    }
    for (const char letter : letters) {
        const int index = componentIndex(letter, set);
        // A component must lie within the vector: .z is 2 and so is refused on a float2.
        if (index < 0 || index >= object.type.size) {
            throw Refusal{name.line,
                          "a " + nameOf(object.type) + " has no component ." + name.text};
        }
        // A repeated component can be read but not written. On a float3, .xyx has the places 0, 1,
        // 0: the second 0 sets repeats, and the result is a float3 that cannot be assigned to.
        repeats = repeats || used[static_cast<std::size_t>(index)];
        used[static_cast<std::size_t>(index)] = true;
    }
    return {Type{object.type.base, static_cast<int>(letters.size())},
            object.assignable && !repeats};
}

Value Checker::method(const Value& object, const Token& name) {
    const bool texture = object.type.base == Base::texture1d || object.type.base == Base::texture2d;
    if (!texture) {
        throw Refusal{name.line, "a " + nameOf(object.type) + " has no method " + quoted(name)};
    }
    if (name.text == "SampleLevel") {
        throw Refusal{name.line, "SampleLevel is not supported: Wine's HLSL compiler lacks it "
                                 "(use Sample)"};
    }
    // Sample needs the rate at which its coordinate changes from pixel to pixel: Microsoft's
    // compiler refuses it in a vertex shader, where glslang takes it.
    if (name.text == "Sample" && function_ != "ps_main") {
        throw Refusal{name.line, "Sample is for ps_main only"};
    }
    if (name.text != "Sample") {
        throw Refusal{name.line, nameOf(object.type) + " has no method " + quoted(name) +
                                     " here (Sample is the one supported)"};
    }
    // Read only after the method's name is accepted, so a wrong name is reported before anything
    // wrong in its arguments.
    const std::vector<Value> args = arguments();
    const Type coordinate{Base::floating, object.type.base == Base::texture1d ? 1 : 2};
    // The sampler comes first, then a number that converts to one float for a 1D texture or two
    // for a 2D one. The count is tested first, as the other tests index args.
    if (args.size() != 2 || args[0].type.base != Base::sampler || !isNumeric(args[1].type) ||
        !converts(args[1].type, coordinate)) {
        throw Refusal{name.line,
                      "Sample takes the sampler and a " + nameOf(coordinate) + " coordinate"};
    }
    // Four floats whatever the texture's kind, so a float3 is had by adding .rgb.
    return {Type{Base::floating, 4}, false};
}

// Gives the type of left op right for every operator level, and for the arithmetic part of a
// compound assignment. The result can never be assigned to.
Value Checker::binary(const Token& op, const Value& left, const Value& right) const {
    for (const Value* operand : {&left, &right}) {
        if (!isNumeric(operand->type)) {
            throw Refusal{op.line,
                          "'" + op.text + "' needs numbers, not a " + nameOf(operand->type)};
        }
    }
    const int leftSize = left.type.size;
    const int rightSize = right.type.size;
    // Equal sizes work component by component, and a single value is spread: 3 with 1 gives 3,
    // while 4 with 3 is refused.
    if (leftSize != rightSize && leftSize != 1 && rightSize != 1) {
        throw Refusal{op.line, "'" + op.text + "' between a " + nameOf(left.type) + " and a " +
                                   nameOf(right.type) + " (choose components, as .xyz)"};
    }
    const int size = std::max(leftSize, rightSize);
    if (isOperator(op, {"&&", "||"})) {
        // size is the larger of the two, so one vector on either side is enough to refuse.
        if (size != 1) {
            throw Refusal{op.line, "'" + op.text + "' takes single values"};
        }
        return {Type{Base::boolean, 1}, false};
    }
    if (isOperator(op, {"==", "!=", "<", ">", "<=", ">="})) {
        // Vectors compare component by component into as many booleans, which condition() does not
        // take.
        return {Type{Base::boolean, size}, false};
    }
    // One float makes the result floating; otherwise it is an integer, also for two booleans.
    const bool floating = left.type.base == Base::floating || right.type.base == Base::floating;
    if (op.text == "%" && floating) {
        throw Refusal{op.line, "'%' takes integers here (Wine's HLSL compiler fails on floats): "
                               "write x - y * floor(x / y)"};
    }
    return {Type{floating ? Base::floating : Base::integer, size}, false};
}

} // namespace tinkerloom::platform::shader_check
