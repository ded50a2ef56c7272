/*
 * Answers questions about names and types from constant tables and small rules, and keeps no state
 * that changes. A type name becomes a Type through numericTypeNamed, converts and operator==
 * compare such types, and typeName turns one back into text for a message. A structure is known by
 * its index alone, so turning it into text needs the list that index was taken from. For a called
 * function, findIntrinsic gives the entry to check the call against, and
 * unsupportedIntrinsicReason explains some of the names it does not find; their tables share no
 * name, so either may be asked first. Names are compared with their case.
 */
#include "shader_types.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tinkerloom::platform::shader_check {

namespace {

// What every compiler the program meets has (Wine's among them), and what Tinkerloom supplies
// where one lacks it (frac, step and ceil: see intrinsicPrelude).
constexpr std::array<Intrinsic, 15> intrinsics{{
    {"abs", 1, IntrinsicRule::componentwise},
    {"ceil", 1, IntrinsicRule::componentwise},
    {"clamp", 3, IntrinsicRule::componentwise},
    {"dot", 2, IntrinsicRule::dot},
    {"floor", 1, IntrinsicRule::componentwise},
    {"frac", 1, IntrinsicRule::componentwise},
    {"length", 1, IntrinsicRule::length},
    {"lerp", 3, IntrinsicRule::componentwise},
    {"max", 2, IntrinsicRule::componentwise},
    {"min", 2, IntrinsicRule::componentwise},
    {"normalize", 1, IntrinsicRule::normalize},
    {"pow", 2, IntrinsicRule::componentwise},
    {"round", 1, IntrinsicRule::componentwise},
    {"saturate", 1, IntrinsicRule::componentwise},
    {"step", 2, IntrinsicRule::componentwise},
}};

// HLSL intrinsics that Wine's compiler does not have: a file that used one would draw on Linux
// and fail on Windows.
constexpr std::array<std::string_view, 31> lackingOnWindows{
    "sin",   "cos",  "tan",    "asin", "acos",       "atan",     "atan2",   "sinh",
    "cosh",  "tanh", "exp",    "exp2", "log",        "log2",     "log10",   "sqrt",
    "rsqrt", "fmod", "trunc",  "sign", "smoothstep", "distance", "reflect", "refract",
    "ddx",   "ddy",  "fwidth", "modf", "any",        "all",      "sincos"};

// Intrinsics every compiler has that the subset leaves out with what they work on (matrices).
constexpr std::array<std::string_view, 3> outsideTheSubset{"mul", "cross", "ldexp"};

// The words HLSL keeps for itself, Microsoft's list: each compiler refuses a name among them,
// or a different few of them (glslang `linear` and `point`, Wine's `double`).
constexpr std::array<std::string_view, 124> reservedWords{"AppendStructuredBuffer",
                                                          "asm",
                                                          "asm_fragment",
                                                          "BlendState",
                                                          "bool",
                                                          "break",
                                                          "Buffer",
                                                          "ByteAddressBuffer",
                                                          "case",
                                                          "cbuffer",
                                                          "centroid",
                                                          "class",
                                                          "column_major",
                                                          "compile",
                                                          "compile_fragment",
                                                          "CompileShader",
                                                          "const",
                                                          "continue",
                                                          "ComputeShader",
                                                          "ConsumeStructuredBuffer",
                                                          "default",
                                                          "DepthStencilState",
                                                          "DepthStencilView",
                                                          "discard",
                                                          "do",
                                                          "double",
                                                          "DomainShader",
                                                          "dword",
                                                          "else",
                                                          "export",
                                                          "extern",
                                                          "false",
                                                          "float",
                                                          "for",
                                                          "fxgroup",
                                                          "GeometryShader",
                                                          "groupshared",
                                                          "half",
                                                          "HullShader",
                                                          "if",
                                                          "in",
                                                          "inline",
                                                          "inout",
                                                          "InputPatch",
                                                          "int",
                                                          "interface",
                                                          "line",
                                                          "lineadj",
                                                          "linear",
                                                          "LineStream",
                                                          "matrix",
                                                          "min16float",
                                                          "min10float",
                                                          "min16int",
                                                          "min12int",
                                                          "min16uint",
                                                          "namespace",
                                                          "nointerpolation",
                                                          "noperspective",
                                                          "NULL",
                                                          "out",
                                                          "OutputPatch",
                                                          "packoffset",
                                                          "pass",
                                                          "pixelfragment",
                                                          "PixelShader",
                                                          "point",
                                                          "PointStream",
                                                          "precise",
                                                          "RasterizerState",
                                                          "RenderTargetView",
                                                          "return",
                                                          "register",
                                                          "row_major",
                                                          "RWBuffer",
                                                          "RWByteAddressBuffer",
                                                          "RWStructuredBuffer",
                                                          "RWTexture1D",
                                                          "RWTexture1DArray",
                                                          "RWTexture2D",
                                                          "RWTexture2DArray",
                                                          "RWTexture3D",
                                                          "sample",
                                                          "sampler",
                                                          "SamplerState",
                                                          "SamplerComparisonState",
                                                          "shared",
                                                          "snorm",
                                                          "stateblock",
                                                          "stateblock_state",
                                                          "static",
                                                          "string",
                                                          "struct",
                                                          "switch",
                                                          "StructuredBuffer",
                                                          "tbuffer",
                                                          "technique",
                                                          "technique10",
                                                          "technique11",
                                                          "texture",
                                                          "Texture1D",
                                                          "Texture1DArray",
                                                          "Texture2D",
                                                          "Texture2DArray",
                                                          "Texture2DMS",
                                                          "Texture2DMSArray",
                                                          "Texture3D",
                                                          "TextureCube",
                                                          "TextureCubeArray",
                                                          "true",
                                                          "typedef",
                                                          "triangle",
                                                          "triangleadj",
                                                          "TriangleStream",
                                                          "uint",
                                                          "uniform",
                                                          "unorm",
                                                          "unsigned",
                                                          "vector",
                                                          "vertexfragment",
                                                          "VertexShader",
                                                          "void",
                                                          "volatile",
                                                          "while"};

// The scalar types whose vectors and matrices are type names too: half2, float3x3, uint4 ...
constexpr std::array<std::string_view, 11> scalarTypes{
    "bool",  "int",        "uint",       "half",     "float",    "double",
    "dword", "min16float", "min10float", "min16int", "min16uint"};

} // namespace

// Tries three things in turn: the exact words of the list, a scalar type followed by a vector or
// matrix size, and two prefixes. The comparison keeps case, so "Sampler" passes where "sampler"
// does not. This accepts more spellings than numericTypeNamed does: "float1" and "float3x3" are
// reserved here although neither names a type there.
bool isReservedWord(std::string_view name) {
    // The plain scalar names such as "float" and "uint" are caught here, which is why the loop
    // below looks only at names with something after the scalar.
    if (std::find(reservedWords.begin(), reservedWords.end(), name) != reservedWords.end()) {
        return true;
    }
    // A count of 1 is included, since "float1" and "float1x4" are HLSL types as well.
    const auto isCount = [](char c) { return c >= '1' && c <= '4'; };
    for (const std::string_view scalar : scalarTypes) {
        // The scalar must stand at the front. "uint3" is therefore not taken for "int" with
        // something before it, but is matched by the entry "uint".
        if (!name.starts_with(scalar)) {
            continue;
        }
        // What follows the scalar decides: "half2" leaves "2", "float3x4" leaves "3x4", "boolean"
        // leaves "ean".
        const std::string_view rest = name.substr(scalar.size());
        // The length is tested before the characters, so no index runs past the end, and the
        // suffix must be used up entirely. "2" and "3x4" match; "5", "16", "3x" and "ean" do not,
        // so "float5" and "int16" stay free as names unless another test catches them.
        if ((rest.size() == 1 && isCount(rest[0])) ||
            (rest.size() == 3 && isCount(rest[0]) && rest[1] == 'x' && isCount(rest[2]))) {
            return true;
        }
    }
    // Any name that merely begins with one of these words is reserved too, for example
    // "sampler2D", "texture2D" and also "textureScale". The capitalised types such as "Texture2D"
    // are matched by the list above instead, so a name like "TextureScale" remains allowed.
    return name.starts_with("sampler") || name.starts_with("texture");
}

// Exactly the bases for which the size counts components. Textures, samplers, structures and void
// all give false, and converts relies on that to keep them out of its size rule.
bool isNumeric(const Type& type) {
    return type.base == Base::floating || type.base == Base::integer || type.base == Base::boolean;
}

// Compares all three fields whatever the base is, so the ones a base does not use must keep their
// defaults (size 1, structure -1) for two equal types to compare equal. Structures are equal only
// by index: two with the same members under different names are different types.
bool operator==(const Type& left, const Type& right) {
    return left.base == right.base && left.size == right.size && left.structure == right.structure;
}

// Cuts a known prefix off the name and reads the rest as a component count. The name must match as
// a whole, with its case: "float3" gives three floating components, while "float3x3", "float1",
// "uint2" and an empty name give none.
std::optional<Type> numericTypeNamed(std::string_view name) {
    struct Family {
        std::string_view prefix;
        Base base;
    };
    // None of the three prefixes begins another, so at most one family fits a name and their order
    // does not matter.
    for (const Family family : {Family{"float", Base::floating}, Family{"int", Base::integer},
                                Family{"bool", Base::boolean}}) {
        if (!name.starts_with(family.prefix)) {
            continue;
        }
        const std::string_view rest = name.substr(family.prefix.size());
        // The bare name is the scalar, which is stored as size 1.
        if (rest.empty()) {
            return Type{family.base, 1};
        }
        // Only 2 to 4 are read here because the scalar is spelled without a count; this keeps one
        // spelling for each type, the same that typeName writes.
        if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '4') {
            // The digits are consecutive in every character set C++ allows, so '3' - '0' is 3.
            return Type{family.base, rest[0] - '0'};
        }
    }
    // Reached both when no prefix fits and when one fits but its suffix does not, as with "float5"
    // or "integer".
    return std::nullopt;
}

// The reverse of numericTypeNamed for the numeric bases: the text it gives for sizes 1 to 4 is
// read back as the same type. `structures` is used only for a structure and may be empty for other
// types.
std::string typeName(const Type& type, const std::vector<Structure>& structures) {
    switch (type.base) {
    case Base::floating:
    case Base::integer:
    case Base::boolean: {
        std::string name = type.base == Base::floating  ? "float"
                           : type.base == Base::integer ? "int"
                                                        : "bool";
        // The count is left off a scalar, so size 1 gives "float" and size 3 gives "float3".
        return type.size == 1 ? name : name + std::to_string(type.size);
    }
    case Base::structure:
        // The index must belong to this very list. An unset index of -1 becomes a huge number in
        // the cast, so at() throws std::out_of_range for it, as it does for any index past the
        // end.
        return structures.at(static_cast<std::size_t>(type.structure)).name;
    case Base::texture1d:
        return "Texture1D";
    case Base::texture2d:
        return "Texture2D";
    case Base::sampler:
        return "SamplerState";
    case Base::none:
        // Leaves the switch for the "void" below. There is no default case, so a compiler that
        // warns about unhandled enumerators can point here when a Base is added.
        break;
    }
    return "void";
}

// The direction matters: a float4 may be stored in a float2, but a float2 may not be stored in a
// float4.
bool converts(const Type& from, const Type& to) {
    if (isNumeric(from) && isNumeric(to)) {
        // The bases are not looked at, so an int goes into a float3 and a bool4 into an int2. Size
        // 1 is accepted separately because it fills any target; otherwise the source needs at
        // least as many components: 3 into 2 passes, 2 into 3 does not.
        return from.size == 1 || from.size >= to.size;
    }
    // A structure goes only into the same structure. Textures, samplers and void convert to
    // nothing, not even to their own type, because the base must be a structure; a mix of numeric
    // and structure fails here too.
    return from.base == Base::structure && from == to;
}

// Gives one spelling to semantics that mean the same, so that they can be compared as plain
// strings: "texcoord", "TexCoord0" and "TEXCOORD0" all become "TEXCOORD0". Applying it again
// changes nothing.
std::string normalisedSemantic(std::string_view semantic) {
    std::string text;
    for (const char c : semantic) {
        // The cast to unsigned char is needed because toupper is undefined for a negative char,
        // which a byte above 127 is where char is signed.
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Only the last character is tested, so an index of any length is kept as written:
    // "TEXCOORD12" stays, "SV_Position" becomes "SV_POSITION0". The empty test must come first
    // because back() needs a character; empty text comes out as "0", not empty.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.back()))) {
        text += '0';
    }
    return text;
}

// Gives a pointer into the constant table, valid for the whole run and not to be freed, or null
// when the name is not listed. The number of arguments is not looked at; the entry's arity and
// rule are there for the caller to apply.
const Intrinsic* findIntrinsic(std::string_view name) {
    // A plain search from the front, so the table's alphabetical order is for the reader only and
    // a new entry may stand anywhere, provided the array's written size grows with it.
    const auto found = std::find_if(intrinsics.begin(), intrinsics.end(),
                                    [&](const Intrinsic& entry) { return entry.name == name; });
    return found == intrinsics.end() ? nullptr : &*found;
}

// None does not mean that a name may be called: it is the answer for supported intrinsics and for
// unknown names alike, and only findIntrinsic tells these apart. The text begins with the name
// itself, as in "sqrt is not supported: ...".
std::optional<std::string> unsupportedIntrinsicReason(std::string_view name) {
    if (std::find(lackingOnWindows.begin(), lackingOnWindows.end(), name) !=
        lackingOnWindows.end()) {
        return std::string(name) + " is not supported: Wine's HLSL compiler lacks it";
    }
    // Kept apart from the first list because the reason differs: these are left out by the
    // subset's own choice, so the message must not blame a compiler.
    if (std::find(outsideTheSubset.begin(), outsideTheSubset.end(), name) !=
        outsideTheSubset.end()) {
        return std::string(name) + " is not among the functions a shaders.fx may use";
    }
    return std::nullopt;
}

} // namespace tinkerloom::platform::shader_check
