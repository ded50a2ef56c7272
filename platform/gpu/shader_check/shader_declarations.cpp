// What stands at the top of a shaders.fx, and what its entry points take and give.
#include "shader_parser.hpp"

#include <algorithm>
#include <array>

namespace tinkerloom::platform::shader_check {

namespace {

constexpr int nestingLimit = 64;

// The vertex data the program gives vs_main (render/device_resources.cpp's quad layout).
constexpr std::array<std::string_view, 3> vertexInputs{"POSITION0", "TEXCOORD0", "COLOR0"};

bool isEntryName(std::string_view name) {
    return name == "vs_main" || name == "ps_main";
}

} // namespace

// The count goes up before the test, so 64 live levels are accepted and the 65th is refused. When
// the constructor throws, the destructor does not run and depth_ keeps the extra one; that has no
// effect, because the refusal ends the check and the Checker goes with it.
Nesting::Nesting(Checker& checker, int line) : checker_(checker) {
    if (++checker_.depth_ > nestingLimit) {
        throw Refusal{line, "nested deeper than " + std::to_string(nestingLimit) + " levels"};
    }
}

// --- Tokens ---------------------------------------------------------------------------------

const Token& Checker::peek(std::size_t ahead) const {
    // Looking past the end gives the last token again, so callers need no bounds check of their
    // own. The list must hold at least one token, or size() - 1 would wrap.
    return tokens_[std::min(at_ + ahead, tokens_.size() - 1)];
}

// Stays on the last token instead of stepping past it. The reference points into tokens_, so
// callers may keep it while they take further tokens.
const Token& Checker::take() {
    const Token& token = tokens_[at_];
    if (at_ + 1 < tokens_.size()) {
        ++at_;
    }
    return token;
}

// Takes the token only on a match, so a caller can try one alternative after another. The end
// token is ruled out by its kind, whatever its text holds.
bool Checker::accept(std::string_view text) {
    if (peek().kind != TokenKind::end && peek().text == text) {
        take();
        return true;
    }
    return false;
}

void Checker::expect(std::string_view text) {
    if (accept(text)) {
        return;
    }
    // Nothing stands before the first token, so the message has to name the token found there
    // instead.
    if (at_ == 0) {
        unexpected(peek(), "'" + std::string(text) + "'");
    }
    const Token& before = tokens_[at_ - 1];
    throw Refusal{before.line,
                  "expected '" + std::string(text) + "' after " + quoted(before) +
                      (peek().kind == TokenKind::end ? " before the end of the file" : "")};
}

const Token& Checker::expectIdentifier(std::string_view what) {
    if (peek().kind != TokenKind::identifier) {
        unexpected(peek(), what);
    }
    return take();
}

void Checker::unexpected(const Token& token, std::string_view expected) const {
    throw Refusal{token.line, "expected " + std::string(expected) + ", not " + quoted(token)};
}

// --- Declarations ---------------------------------------------------------------------------

void Checker::run() {
    // Stops only at a token of kind end, so the list must finish with one. The entry points are
    // checked after the loop because either may be defined first.
    while (peek().kind != TokenKind::end) {
        declaration();
    }
    checkEntryPoints();
}

// Numeric type names win over structs. For a struct, the Type carries its index in structures_,
// which stays valid because structs are only ever appended.
std::optional<Type> Checker::typeNamed(const Token& token) const {
    if (token.kind != TokenKind::identifier) {
        return std::nullopt;
    }
    if (std::optional<Type> numeric = numericTypeNamed(token.text)) {
        return numeric;
    }
    for (std::size_t index = 0; index < structures_.size(); ++index) {
        if (structures_[index].name == token.text) {
            return Type{Base::structure, 1, static_cast<int>(index)};
        }
    }
    return std::nullopt;
}

Type Checker::expectType(std::string_view what) {
    const Token& token = peek();
    if (std::optional<Type> type = typeNamed(token)) {
        take();
        return *type;
    }
    // An identifier here was probably meant as a type, so it is reported as an unknown one; other
    // tokens get the general message with what was expected.
    if (token.kind == TokenKind::identifier) {
        throw Refusal{token.line, "unknown type " + quoted(token)};
    }
    unexpected(token, what);
}

void Checker::declaration() {
    const Token& first = peek();
    if (first.text == "struct") {
        take();
        structure();
    } else if (first.text == "Texture2D") {
        take();
        resource(Base::texture2d);
    } else if (first.text == "Texture1D") {
        take();
        resource(Base::texture1d);
    } else if (first.text == "SamplerState") {
        take();
        resource(Base::sampler);
    } else if (first.text == "static") {
        take();
        staticConstant();
    } else if (first.text == "cbuffer" || first.text == "uniform") {
        throw Refusal{first.line, first.text +
                                      " is not supported: nothing fills constants "
                                      "(VIEW_W, VIEW_H and ASPECT give the window's size)"};
    } else {
        // typeNamed() is not asked about void: it is accepted here alone, as a return type, and
        // stands as a default Type. Members, parameters and constants go through expectType().
        const Type type = first.text == "void" ? (take(), Type{}) : expectType("a declaration");
        const Token& name = expectIdentifier("a name");
        if (peek().text == "(") {
            function(type, name);
        } else {
            throw Refusal{name.line, "the global " + quoted(name) +
                                         " must be static const: nothing else gives it a value"};
        }
    }
}

// The struct joins structures_ only after its closing "};", so a member cannot have the struct's
// own type. Each member needs its own type and ';': "float a, b;" is refused with ';' expected
// after a.
void Checker::structure() {
    const Token& name = expectIdentifier("the struct's name");
    requireNewName(name);
    Structure made{name.text, {}, name.line};
    expect("{");
    while (!accept("}")) {
        if (peek().kind == TokenKind::end) {
            // Reported at the struct's name, since the line where the file ends says little about
            // which brace is missing.
            throw Refusal{name.line, "the struct " + name.text + " has no closing '}'"};
        }
        const Type type = expectType("a member's type");
        // With no structs inside structs, parameters() and the entry checks need to unfold one
        // level only.
        if (!isNumeric(type)) {
            throw Refusal{peek().line, "a struct's members are numbers and vectors"};
        }
        const Token& member = expectIdentifier("the member's name");
        requireNewName(member);
        for (const Member& earlier : made.members) {
            if (earlier.name == member.text) {
                throw Refusal{member.line, name.text + " has two members named " + member.text};
            }
        }
        made.members.push_back({type, member.text, optionalSemantic(), member.line});
        expect(";");
    }
    expect(";");
    structures_.push_back(std::move(made));
}

// Reads ": register(t2)" and returns the digit as a number, here 2. kind is the letter the slot
// must start with, 't' for textures and 's' for the sampler. The slot is also entered in
// registers_, so a second resource asking for it is refused with the line of the first.
int Checker::registerNumber(char kind, std::string_view name) {
    if (!accept(":")) {
        throw Refusal{peek().line, std::string(name) + " needs its slot: " + std::string(name) +
                                       " : register(" + kind + "0)"};
    }
    const Token& keyword = expectIdentifier("register");
    if (keyword.text != "register") {
        unexpected(keyword, "register");
    }
    expect("(");
    const Token& slot = expectIdentifier("a slot such as t0");
    expect(")");
    const std::string digits = slot.text.substr(1);
    // Exactly one letter and one digit pass: t2 does, while t12 has three characters and s0 has
    // the wrong letter for a texture.
    const bool wellFormed =
        slot.text.size() == 2 && slot.text[0] == kind && digits[0] >= '0' && digits[0] <= '9';
    if (!wellFormed) {
        throw Refusal{slot.line, "register(" + slot.text + ") is no slot for " + std::string(name) +
                                     " (" + kind + "0 ...)"};
    }
    const auto taken = registers_.find(slot.text);
    if (taken != registers_.end()) {
        throw Refusal{slot.line,
                      slot.text + " is already taken at line " + std::to_string(taken->second)};
    }
    registers_[slot.text] = slot.line;
    return digits[0] - '0';
}

void Checker::resource(Base base) {
    // The texel type may be left out, so "Texture2D picture" passes as well. A sampler never takes
    // one; a '<' after it fails where the name is expected.
    if (base != Base::sampler && accept("<")) {
        const Type element = expectType("the texel type");
        if (element.base != Base::floating) {
            throw Refusal{tokens_[at_ - 1].line, "a texture's texels are float4"};
        }
        expect(">");
    }
    const Token& name = expectIdentifier("the name");
    const int line = name.line;
    const int slot = registerNumber(base == Base::sampler ? 's' : 't', name.text);
    // t0 the picture (2D), t1 the palette (1D), t2 the window as last presented (2D), s0 the
    // sampler.
    if (base == Base::sampler && slot != 0) {
        throw Refusal{line, "the one sampler is s0"};
    }
    if (base == Base::texture1d && slot != 1) {
        throw Refusal{line, "a Texture1D belongs on t1, the palette (t0 and t2 are Texture2D)"};
    }
    if (base == Base::texture2d && slot != 0 && slot != 2) {
        throw Refusal{line, slot == 1 ? "t1 is the palette, a Texture1D"
                                      : "t" + std::to_string(slot) +
                                            " holds nothing: t0 is the picture, t1 the palette, "
                                            "t2 the window as last presented"};
    }
    expect(";");
    // Marked constant, so the name is entered as something that shaders do not assign to.
    declareGlobal(name, {Type{base}, true, line});
}

void Checker::staticConstant() {
    if (!accept("const")) {
        throw Refusal{peek().line, "a global must be static const: nothing else gives it a value"};
    }
    const Type type = expectType("the constant's type");
    // One type serves the whole list. Each name is declared only after its value has been read and
    // checked, so in "a = 1, b = a" the second finds the first, but a constant is not yet declared
    // within its own value.
    do {
        const Token& name = expectIdentifier("the constant's name");
        expect("=");
        const Value value = expression();
        requireConverts(value, type, name.line, "for " + name.text);
        declareGlobal(name, {type, true, name.line});
    } while (accept(","));
    expect(";");
}

// Resources and static constants share this one table, so a texture and a constant cannot have the
// same name either.
void Checker::declareGlobal(const Token& name, const Variable& variable) {
    requireNewName(name);
    const auto earlier = globals_.find(name.text);
    if (earlier != globals_.end()) {
        throw Refusal{name.line, name.text + " is already declared at line " +
                                     std::to_string(earlier->second.line)};
    }
    globals_[name.text] = variable;
}

// Gives an empty string when there is no ':'. Whether a semantic is required is decided later by
// the entry checks, which compare the normalised form with its index, such as SV_TARGET0.
std::string Checker::optionalSemantic() {
    if (!accept(":")) {
        return {};
    }
    const Token& semantic = expectIdentifier("a semantic such as TEXCOORD0");
    return normalisedSemantic(semantic.text);
}

// Reads an entry point from its '(' to its closing '}' and fills in vertex_ or pixel_ for
// checkEntryPoints(). Parameters get a scope of their own, opened before they are read and closed
// after the body.
void Checker::function(const Type& returnType, const Token& name) {
    if (!isEntryName(name.text)) {
        throw Refusal{name.line, "functions of your own are not supported (Wine's HLSL compiler "
                                 "calls none): " +
                                     quoted(name) + " must be vs_main or ps_main"};
    }
    EntryPoint& entry = name.text == "vs_main" ? vertex_ : pixel_;
    if (entry.defined) {
        throw Refusal{name.line,
                      name.text + " is already defined at line " + std::to_string(entry.line)};
    }
    entry.defined = true;
    entry.line = name.line;
    entry.returnType = returnType;
    scopes_.emplace_back();
    parameters(entry);
    entry.returnSemantic = optionalSemantic();
    // The body is checked against these three while block() reads it. returned_ must be reset
    // here, or a return in the first entry point would count for the second.
    returnType_ = returnType;
    function_ = name.text;
    returned_ = false;
    block(true);
    if (!returned_) {
        // The last token taken is the end of the body, so the message points there and not at the
        // function's name.
        throw Refusal{tokens_[at_ - 1].line, name.text + " does not end with a return"};
    }
    scopes_.pop_back();
    function_.clear();
}

// Does two things for each parameter: lists what the entry point is given in entry.inputs, and
// declares the name for the body. A struct is listed member by member but declared as one
// variable.
void Checker::parameters(EntryPoint& entry) {
    expect("(");
    if (accept(")")) {
        return;
    }
    do {
        const Token& first = peek();
        if (first.text == "in") {
            take();
        } else if (first.text == "out" || first.text == "inout" || first.text == "uniform") {
            throw Refusal{first.line, first.text + " parameters are not supported: an entry "
                                                   "point gives what it returns"};
        }
        const Type type = expectType("a parameter's type");
        const Token& name = expectIdentifier("the parameter's name");
        const std::string semantic = optionalSemantic();
        if (type.base == Base::structure) {
            const Structure& structure = structures_[static_cast<std::size_t>(type.structure)];
            // The members keep the lines of the struct's definition, so a later refusal about one
            // points into the struct. A semantic written on the struct parameter itself is read
            // and not used.
            entry.inputs.insert(entry.inputs.end(), structure.members.begin(),
                                structure.members.end());
        } else {
            entry.inputs.push_back({type, name.text, semantic, name.line});
        }
        // Not constant: a parameter is the function's own copy, which the body may change.
        declare(name, {type, false, name.line});
    } while (accept(","));
    expect(")");
}

// --- Entry points ---------------------------------------------------------------------------

void Checker::checkEntryPoints() const {
    if (!vertex_.defined) {
        throw Refusal{0, "entry point vs_main not found"};
    }
    if (!pixel_.defined) {
        throw Refusal{0, "entry point ps_main not found"};
    }
    // The vertex entry goes first: the pixel check relies on vs_main being known to give
    // SV_POSITION.
    checkVertexEntry();
    checkPixelEntry();
}

namespace {

// Holds for inputs and outputs alike: every member has a semantic, none occurs twice, all are
// floats, and SV_POSITION is the only system value. The entry checks add what differs between the
// stages.
void requireSemantics(const std::vector<Member>& members, std::string_view entry) {
    std::vector<std::string> seen;
    for (const Member& member : members) {
        if (member.semantic.empty()) {
            throw Refusal{member.line, std::string(entry) + " needs a semantic for " + member.name +
                                           " (: TEXCOORD0 ...)"};
        }
        if (std::find(seen.begin(), seen.end(), member.semantic) != seen.end()) {
            throw Refusal{member.line, std::string(entry) + " has " + member.semantic + " twice"};
        }
        // OpenGL interpolates only floats between the stages unless told otherwise.
        if (member.type.base != Base::floating) {
            throw Refusal{member.line, member.semantic + " of " + std::string(entry) +
                                           " must be a float, float2, float3 or float4"};
        }
        if (member.semantic.starts_with("SV_") && member.semantic != "SV_POSITION0") {
            throw Refusal{member.line, std::string(entry) + " is given no " + member.semantic +
                                           " (SV_POSITION is the one system value)"};
        }
        seen.push_back(member.semantic);
    }
}

} // namespace

void Checker::checkVertexEntry() const {
    requireSemantics(vertex_.inputs, "vs_main");
    for (const Member& input : vertex_.inputs) {
        // This also turns away SV_POSITION as an input, which requireSemantics() lets through.
        if (std::find(vertexInputs.begin(), vertexInputs.end(), input.semantic) ==
            vertexInputs.end()) {
            throw Refusal{input.line,
                          "vs_main is given POSITION, TEXCOORD0 and COLOR0, not " + input.semantic};
        }
    }
    // Two forms are accepted: a struct with a float4 SV_POSITION among its members, or a bare
    // float4 with that semantic on the function. Anything else, void included, falls through to
    // the refusal at the end.
    const Type& result = vertex_.returnType;
    if (result.base == Base::structure) {
        const Structure& output = structures_[static_cast<std::size_t>(result.structure)];
        requireSemantics(output.members, "vs_main");
        const bool givesPosition =
            std::any_of(output.members.begin(), output.members.end(), [](const Member& member) {
                // Comparing the size is enough, since requireSemantics() has already refused
                // members that are not floats.
                return member.semantic == "SV_POSITION0" && member.type.size == 4;
            });
        if (givesPosition) {
            return;
        }
    } else if (result == Type{Base::floating, 4} && vertex_.returnSemantic == "SV_POSITION0") {
        return;
    }
    throw Refusal{vertex_.line, "vs_main must give a float4 : SV_POSITION"};
}

void Checker::checkPixelEntry() const {
    if (!(pixel_.returnType == Type{Base::floating, 4}) || pixel_.returnSemantic != "SV_TARGET0") {
        throw Refusal{pixel_.line, "ps_main must return a float4 : SV_TARGET"};
    }
    requireSemantics(pixel_.inputs, "ps_main");
    // Stays empty when vs_main returns a bare position; ps_main can then read nothing but
    // SV_POSITION.
    std::vector<Member> given;
    if (vertex_.returnType.base == Base::structure) {
        given = structures_[static_cast<std::size_t>(vertex_.returnType.structure)].members;
    }
    for (const Member& input : pixel_.inputs) {
        if (input.semantic == "SV_POSITION0") {
            if (input.type.size != 4) {
                throw Refusal{input.line, "ps_main reads SV_POSITION as a float4"};
            }
            // Not looked up in given, which lacks it when vs_main returns a bare float4;
            // checkVertexEntry() has already made sure of it.
            continue;
        }
        // Stages are matched by semantic alone; the names and order of the members may differ.
        const auto match = std::find_if(given.begin(), given.end(), [&](const Member& output) {
            return output.semantic == input.semantic;
        });
        if (match == given.end()) {
            throw Refusal{input.line,
                          "ps_main reads " + input.semantic + ", which vs_main does not give"};
        }
        // Reading fewer components than are given is fine: a float2 from a float4 passes (4 < 2 is
        // false), while a float4 from a float2 is refused, as two components would have no value.
        if (match->type.size < input.type.size) {
            throw Refusal{input.line, "ps_main reads " + input.semantic + " as a " +
                                          nameOf(input.type) + ", vs_main gives a " +
                                          nameOf(match->type)};
        }
    }
}

} // namespace tinkerloom::platform::shader_check
