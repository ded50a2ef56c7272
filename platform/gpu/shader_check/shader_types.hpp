// The types a checked shaders.fx works with, and the intrinsic functions it may call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom::platform::shader_check {

enum class Base { floating, integer, boolean, none, structure, texture1d, texture2d, sampler };

struct Type {
    Base base = Base::none;
    int size = 1;       // 1 to 4 components for the numeric bases
    int structure = -1; // for Base::structure: its index among the file's structs
};

struct Member {
    Type type;
    std::string name;
    std::string semantic; // upper case, with its index: "TEXCOORD0"; empty when none
    int line;
};

struct Structure {
    std::string name;
    std::vector<Member> members;
    int line;
};

bool isNumeric(const Type& type);
bool operator==(const Type& left, const Type& right);

// float, float2 ... int4, bool ... bool4; none for any other name.
std::optional<Type> numericTypeNamed(std::string_view name);

// Whether a compiler would take the name for one of its own words or types, not a new name.
bool isReservedWord(std::string_view name);

// "float3", "VertexOutput", "Texture2D".
std::string typeName(const Type& type, const std::vector<Structure>& structures);

// Whether a value of `from` may be stored in `to`: one value fills a vector, a longer vector is
// cut to the shorter (as HLSL does, with a warning), numbers of any base convert.
bool converts(const Type& from, const Type& to);

// The semantic as compilers compare it: upper case, index 0 written out ("TEXCOORD0").
std::string normalisedSemantic(std::string_view semantic);

// --- Intrinsics ---------------------------------------------------------------------------------

enum class IntrinsicRule {
    componentwise, // the arguments' common size; float unless every argument is an integer
    dot,           // two of one size: one float
    length,        // one vector: one float
    normalize,     // one vector: the same
};

struct Intrinsic {
    std::string_view name;
    int arity;
    IntrinsicRule rule;
};

const Intrinsic* findIntrinsic(std::string_view name);

// For an HLSL intrinsic outside the subset, why it is left out; none for other names.
std::optional<std::string> unsupportedIntrinsicReason(std::string_view name);

} // namespace tinkerloom::platform::shader_check
