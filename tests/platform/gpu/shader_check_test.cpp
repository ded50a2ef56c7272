// The check every backend runs on shaders.fx before its compiler: the corpus's verdicts, and the
// faults that no compiler should be left to meet (endless macros, nesting past any stack, files
// of megabytes). This program runs on Linux and under Wine alike.
#include "platform/gpu/shader_check/shader_check.hpp"
#include "shader_corpus.hpp"
#include "tests/support/temporary_folder.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::platform {
namespace {

// Macro values are text, as a backend would hand them over; ASPECT is 640 / 480. Several cases
// below need VIEW_W to be in this list: the #ifdef, the #define of a name already taken, and the
// #ifndef whose branch must be skipped.
const std::vector<ShaderMacro> viewMacros{
    {"VIEW_W", "640.000000"}, {"VIEW_H", "480.000000"}, {"ASPECT", "1.333333"}};

// Turns the optional into one string, so that accepted and refused sources go through the same
// EXPECT_EQ: no refusal gives acceptedVerdict, a refusal its message. The name passed in is fixed,
// which is why the expected messages begin with "shaders.fx".
std::string verdictOf(std::string_view source,
                      const std::vector<ShaderMacro>& macros = viewMacros) {
    const std::optional<ShaderCheckRefusal> refusal =
        checkShaderSource(source, "shaders.fx", macros);
    return refusal ? refusal->message : test::acceptedVerdict;
}

TEST(ShaderCheck, GivesEachCorpusFileItsVerdict) {
    const std::vector<test::CorpusFile> corpus = test::readShaderCorpus(TINKERLOOM_SHADER_CORPUS);
    // Without this floor an empty corpus would pass, as the loop would have nothing to compare.
    ASSERT_GE(corpus.size(), 20u) << "the corpus at " << TINKERLOOM_SHADER_CORPUS;
    for (const test::CorpusFile& file : corpus) {
        ASSERT_FALSE(file.verdict.empty()) << file.name << " has no verdict on its first line";
        EXPECT_EQ(verdictOf(file.text), file.verdict) << file.name;
    }
}

// The smallest file every backend takes: the two entry points and what they give.
constexpr std::string_view smallest =
    "float4 vs_main(float3 p : POSITION) : SV_POSITION { return float4(p, 1.0); }\n"
    "float4 ps_main() : SV_TARGET { return float4(1.0, 0.0, 0.0, 1.0); }\n";

TEST(ShaderCheck, RefusesAtTheLineOfTheFault) {
    struct Case {
        std::string source;
        const char* verdict;
    };
    // All on one line, and far past the 64 levels that the verdict names.
    const std::string deep =
        "static const float x = " + std::string(10000, '(') + "1" + std::string(10000, ')') + ";\n";
    std::string doubling = "#define A0 x\n";
    for (int level = 1; level <= 20; ++level) {
        doubling += "#define A" + std::to_string(level) + " (A" + std::to_string(level - 1) + "+A" +
                    std::to_string(level - 1) + ")\n";
    }
    // Whole messages are compared, line number included; a missing entry point has no line to
    // name. The ELF literal is in two pieces because the E would otherwise be read as another
    // digit of \x7f. The #include under #ifndef VIEW_W is accepted since VIEW_W is defined and the
    // branch is skipped. 4294967296 is 2^32, one more than 32 bits can hold.
    const Case cases[] = {
        {"", "shaders.fx: entry point vs_main not found"},
        {std::string(smallest.substr(0, smallest.find('\n') + 1)),
         "shaders.fx: entry point ps_main not found"},
        {std::string(smallest), test::acceptedVerdict},
        {"garbage {", "shaders.fx:1: unknown type 'garbage'"},
        {std::string("\x7f"
                     "ELF\x02",
                     5),
         "shaders.fx:1: unexpected byte 0x7F (only HLSL text belongs in the file)"},
        {"\n\n\x1b[31m", "shaders.fx:3: unexpected byte 0x1B (only HLSL text belongs in the file)"},
        {deep, "shaders.fx:1: nested deeper than 64 levels"},
        {doubling + "static const float y = A20;\n",
         "shaders.fx:22: the macros expand to more than 200000 tokens here"},
        {"#if 1\n#endif\n", "shaders.fx:1: #if is not supported: use #ifdef or #ifndef"},
        {"#include \"other.fx\"\n",
         "shaders.fx:1: #include is not supported (#define, #undef, #ifdef, #ifndef, #else and "
         "#endif are)"},
        {"#ifdef VIEW_W\n", "shaders.fx:1: this #if... has no #endif"},
        {"#endif\n", "shaders.fx:1: #endif without #ifdef or #ifndef"},
        {"#define VIEW_W 1\n",
         "shaders.fx:1: VIEW_W is already defined by Tinkerloom (#undef it first, or use #ifndef)"},
        {"#ifndef VIEW_W\n#include nothing\n#endif\n" + std::string(smallest),
         test::acceptedVerdict},
        {"float scale = 2.0;\n",
         "shaders.fx:1: the global 'scale' must be static const: nothing else gives it a value"},
        {"static const float a = 1.0;\nstatic const float a = 2.0;\n",
         "shaders.fx:2: a is already declared at line 1"},
        {"SamplerState s : register(s1);\n", "shaders.fx:1: the one sampler is s0"},
        {"Texture2D a : register(t0);\nTexture2D b : register(t0);\n",
         "shaders.fx:2: t0 is already taken at line 1"},
        {"Texture2D picture;\n", "shaders.fx:1: picture needs its slot: picture : register(t0)"},
        {"static const float2 a = float2(1.0, 2.0).xz;\n",
         "shaders.fx:1: a float2 has no component .xz"},
        {"static const float a = float3(1.0, 2.0);\n",
         "shaders.fx:1: float3(...) needs 3 values, not 2"},
        // Names some compiler keeps for itself: glslang linear and point, Wine's compiler double.
        {"static const float half2 = 1.0;\n",
         "shaders.fx:1: 'half2' is a word of HLSL's own: choose another name"},
        {"struct S {\n float point : TEXCOORD0;\n};\n",
         "shaders.fx:2: 'point' is a word of HLSL's own: choose another name"},
        {"Texture2D double : register(t0);\n",
         "shaders.fx:1: 'double' is a word of HLSL's own: choose another name"},
        {"static const float gl_Position = 1.0;\n",
         "shaders.fx:1: 'gl_Position' is a word of HLSL's own: choose another name"},
        {"static const int big = 4294967296;\n",
         "shaders.fx:1: '4294967296' is larger than an int holds"},
        {"static const float huge = 1e999;\n",
         "shaders.fx:1: '1e999' is larger than a float holds"},
        // Where the compilers part: Microsoft's refuses Sample in a vertex shader, glslang takes
        // it; OpenGL passes only floats between the stages unless told otherwise.
        {"Texture2D t : register(t0);\nSamplerState s : register(s0);\n"
         "float4 vs_main(float2 uv : TEXCOORD0) : SV_POSITION {\n"
         "    return t.Sample(s, uv);\n}\n",
         "shaders.fx:4: Sample is for ps_main only"},
        {"struct Out {\n    float4 position : SV_POSITION;\n    int index : TEXCOORD0;\n};\n"
         "Out vs_main(float3 p : POSITION) {\n    Out o;\n    o.position = float4(p, 1.0);\n"
         "    o.index = 1;\n    return o;\n}\n"
         "float4 ps_main() : SV_TARGET {\n    return float4(1.0, 1.0, 1.0, 1.0);\n}\n",
         "shaders.fx:3: TEXCOORD0 of vs_main must be a float, float2, float3 or float4"},
    };
    for (const Case& testCase : cases) {
        // The cut keeps a failure readable: the nested case alone is over 20000 characters long.
        EXPECT_EQ(verdictOf(testCase.source), testCase.verdict) << testCase.source.substr(0, 200);
    }
}

TEST(ShaderCheck, DefinesTheProgramsMacrosBeforeTheFile) {
    const std::string source = "static const float w = VIEW_W;\n" + std::string(smallest);
    EXPECT_EQ(verdictOf(source), test::acceptedVerdict);
    // The braces replace the default macros with an empty list, so VIEW_W is left as a plain,
    // undeclared name.
    EXPECT_EQ(verdictOf(source, {}), "shaders.fx:1: unknown name 'VIEW_W'");
}

TEST(ShaderCheck, AFileTooLargeIsRefusedUnreadAndAnUnreadableOneIsLeftToTheBackend) {
    support::ScopedWorkingDirectory directory;
    // Three bytes over the limit, and nothing but a comment. Were the text checked first, the
    // verdict would be a missing vs_main, so the size message shows that the size is looked at
    // before the content.
    directory.write("large.fx", "// " + std::string(shaderFileSizeLimit, 'x'));
    const std::optional<ShaderCheckRefusal> large =
        checkShaderFile(directory.path() / "large.fx", viewMacros);
    ASSERT_TRUE(large.has_value());
    EXPECT_EQ(large->message, "large.fx: larger than 1024 KB (a shader file is a few kilobytes)");
    // No refusal here does not mean that the file was read: a caller gets the same empty optional
    // as for an accepted file, and has to learn of the missing file from the backend's own attempt
    // to open it.
    EXPECT_FALSE(checkShaderFile(directory.path() / "absent.fx", viewMacros).has_value());
}

} // namespace
} // namespace tinkerloom::platform
