// The compile step: HLSL entry points of a file, with macros, to GLSL and its bindings.
#include "platform/gpu/shader_compiler/compiler_log.hpp"
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"
#include "platform/gpu/shader_compiler/spirv_to_glsl.hpp"
#include "tests/support/temporary_folder.hpp"

#include <atomic>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace tinkerloom::platform {
namespace {

using support::ScopedWorkingDirectory;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The default macros of compile() and of most failure cases. The values are pasted into the shader
// as text, so 640.000000 makes VIEW_W a floating-point constant there.
const std::vector<ShaderMacro> viewMacros{
    {"VIEW_W", "640.000000"}, {"VIEW_H", "480.000000"}, {"ASPECT", "1.333333"}};

// Compiles text from memory under the name shaders.fx, which is what the failure cases look for in
// messages. Callers check succeeded first: the tests read shader after a success and firstError
// after a failure.
ShaderCompileResult compile(std::string_view source, std::string_view entryPoint,
                            std::string_view profile,
                            const std::vector<ShaderMacro>& macros = viewMacros) {
    return compileHlslSource(source, "shaders.fx", macros, entryPoint, profile);
}

TEST(ShaderCompiler, TheShippedFileCompilesBothEntryPoints) {
    const ShaderCompileResult vertex =
        compileHlslFile(TINKERLOOM_SHIPPED_SHADER_FILE, viewMacros, "vs_main", "vs_4_0");
    // ASSERT rather than EXPECT, since the checks below index into lists that a failed compile
    // need not have filled.
    ASSERT_TRUE(vertex.succeeded) << vertex.firstError;
    EXPECT_EQ(vertex.shader.stage, ShaderStage::vertex);
    EXPECT_THAT(vertex.shader.glsl, StartsWith("#version 330"));
    // The picture's inputs: position and texture coordinate, by semantic.
    ASSERT_GE(vertex.shader.vertexInputs.size(), 2u);
    EXPECT_EQ(vertex.shader.vertexInputs[0].semanticName, "POSITION");
    EXPECT_EQ(vertex.shader.vertexInputs[1].semanticName, "TEXCOORD");
    // The stages are compiled separately and meet when OpenGL links them, where an output and an
    // input without locations are matched by name and type. The pixel stage below must therefore
    // give the same vec2 tl_TEXCOORD0 as its input.
    EXPECT_THAT(vertex.shader.glsl, HasSubstr("out vec2 tl_TEXCOORD0;"));

    const ShaderCompileResult pixel =
        compileHlslFile(TINKERLOOM_SHIPPED_SHADER_FILE, viewMacros, "ps_main", "ps_4_0");
    ASSERT_TRUE(pixel.succeeded) << pixel.firstError;
    EXPECT_EQ(pixel.shader.stage, ShaderStage::pixel);
    EXPECT_THAT(pixel.shader.glsl, HasSubstr("in vec2 tl_TEXCOORD0;"));
    // t0 and t1, both read through s0.
    ASSERT_EQ(pixel.shader.samplers.size(), 2u);
    // HLSL keeps textures and samplers apart, while a GLSL 330 sampler uniform stands for both.
    // Each texture and sampler pair that is used becomes one entry, so two textures read through
    // s0 give two entries with the same samplerSlot.
    EXPECT_EQ(pixel.shader.samplers[0].textureSlot, 0u);
    EXPECT_EQ(pixel.shader.samplers[0].samplerSlot, 0);
    EXPECT_EQ(pixel.shader.samplers[1].textureSlot, 1u);
    EXPECT_EQ(pixel.shader.samplers[1].samplerSlot, 0);
    // The uniform's name is taken from the result, not spelled out, because the binding code has
    // to find it in the same way. What is fixed is the kind: t0 is a 2D texture and t1 a 1D one.
    EXPECT_THAT(pixel.shader.glsl,
                HasSubstr("uniform sampler2D " + pixel.shader.samplers[0].uniformName + ";"));
    EXPECT_THAT(pixel.shader.glsl,
                HasSubstr("uniform sampler1D " + pixel.shader.samplers[1].uniformName + ";"));
}

TEST(ShaderCompiler, TheMacrosAreDefinedForTheFile) {
    constexpr std::string_view source =
        "float4 ps_main() : SV_Target { return float4(VIEW_W / 1000.0, VIEW_H / 1000.0, "
        "ASPECT, 1.0); }";
    const ShaderCompileResult with = compile(source, "ps_main", "ps_4_0");
    ASSERT_TRUE(with.succeeded) << with.firstError;
    // 640 / 1000 is 0.64, which a float cannot hold exactly: the nearest one is about 0.63999999,
    // and for 0.48 it is about 0.47999999. Finding these digits also shows that the division was
    // done while compiling. A change in how constants are printed could break the match without
    // the shader being wrong.
    EXPECT_THAT(with.shader.glsl, HasSubstr("0.6399"));
    EXPECT_THAT(with.shader.glsl, HasSubstr("0.4799"));

    // The same source without macros has to fail on the name itself, which shows that the values
    // above came from the list and not from some default.
    const ShaderCompileResult without = compile(source, "ps_main", "ps_4_0", {});
    ASSERT_FALSE(without.succeeded);
    EXPECT_THAT(without.firstError, HasSubstr("VIEW_W"));
}

// One compile that must fail. The source is a std::string and not a const char* because a case may
// contain a zero byte, at which a C string would end.
struct FailureCase {
    const char* name;
    std::string source;
    const char* entryPoint;
    const char* profile;
    std::vector<ShaderMacro> macros;
    const char* expectedError; // a part of the first message
};

// Test names say which case failed; this keeps gtest from printing the bytes.
void PrintTo(const FailureCase& value, std::ostream* out) {
    *out << value.name;
}

class ShaderCompileFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Runs once for each failure case. Whatever the cause, the result must have the same shape: no
// success, no GLSL that a caller could use by mistake, and a message that fits on one line.
TEST_P(ShaderCompileFailureTest, GivesNoCodeAndOneLineSayingWhy) {
    const FailureCase& failure = GetParam();
    const ShaderCompileResult result =
        compile(failure.source, failure.entryPoint, failure.profile, failure.macros);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.shader.glsl.empty());
    EXPECT_THAT(result.firstError, HasSubstr(failure.expectedError));
    // A line feed is below 0x20 too, so this loop also proves that the message is a single line.
    // The cast matters where char is signed: a byte such as 0xFF from the BinaryJunk case would be
    // negative there and count as a control character.
    for (const char c : result.firstError) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << result.firstError;
    }
}

// Valid by itself, so a case that uses it can fail only through the argument it changes: the entry
// point, the profile or a macro.
const std::string pixelSource = "float4 ps_main() : SV_Target { return 1; }\n";

INSTANTIATE_TEST_SUITE_P(
    Failures, ShaderCompileFailureTest,
    ::testing::Values(FailureCase{"SyntaxErrorNamesFileAndLine",
                                  "float4 ps_main() : SV_Target {\n  return 1\n}\n", "ps_main",
                                  "ps_4_0", viewMacros, "shaders.fx:3:"},
                      FailureCase{"MissingEntryPoint", pixelSource, "ps_other", "ps_4_0",
                                  viewMacros, "entry point ps_other not found"},
                      FailureCase{"UndeclaredName",
                                  "float4 ps_main() : SV_Target { return nowhere; }", "ps_main",
                                  "ps_4_0", viewMacros, "nowhere"},
                      FailureCase{"UnknownProfile", pixelSource, "ps_main", "fx_2_0", viewMacros,
                                  "unknown profile 'fx_2_0'"},
                      FailureCase{"EntryPointNotAnIdentifier", pixelSource, "ps main", "ps_4_0",
                                  viewMacros, "not an identifier"},
                      FailureCase{"MacroNameNotAnIdentifier",
                                  pixelSource,
                                  "ps_main",
                                  "ps_4_0",
                                  {{"VIEW W", "1"}},
                                  "macro name 'VIEW W'"},
                      FailureCase{"MacroDefinitionOverLines",
                                  pixelSource,
                                  "ps_main",
                                  "ps_4_0",
                                  {{"VIEW_W", "1\n#error"}},
                                  "more than one line"},
                      FailureCase{"EmptyFile", "", "ps_main", "ps_4_0", viewMacros, "ps_main"},
                      FailureCase{"BinaryJunk", std::string("\x7f\x00\xff\x01garbage", 11),
                                  "ps_main", "ps_4_0", viewMacros, "shaders.fx"},
                      // The file's own bytes reach the message; control characters must not.
                      FailureCase{"ControlCharactersInTheMessage",
                                  "float4 ps_main() : SV_Target { \x1b[2J\x07 }", "ps_main",
                                  "ps_4_0", viewMacros, "shaders.fx"}),
    [](const auto& suiteCase) { return std::string(suiteCase.param.name); });

TEST(ShaderCompiler, FilesThatCannotBeReadAreNamed) {
    ScopedWorkingDirectory directory;
    // A folder with the name of a shader: it exists, so a check for existence alone would let it
    // through to the reading.
    std::filesystem::create_directory(directory.path() / "folder.fx");
    struct Case {
        std::filesystem::path file;
        const char* expected;
    };
    for (const Case& file : {Case{directory.path() / "absent.fx", "absent.fx: no such file"},
                             Case{directory.path() / "folder.fx", "not a regular file"}}) {
        const ShaderCompileResult result =
            compileHlslFile(file.file, viewMacros, "ps_main", "ps_4_0");
        EXPECT_FALSE(result.succeeded);
        EXPECT_THAT(result.firstError, HasSubstr(file.expected));
    }
}

TEST(CompilerLog, TheFirstErrorIsReportedAndAWarningOnlyWhenNoLineIsAnError) {
    const struct {
        const char* log;
        const char* line;
    } cases[] = {
        {"WARNING: shaders.fx:1: '#extension' : extension not supported: GL_foo\n"
         "ERROR: shaders.fx:4: ';' : Expected\n"
         "ERROR: 1 compilation errors.  No code generated.\n",
         "shaders.fx:4: ';' : Expected"},
        {"\r\nWARNING: shaders.fx:1: first \r\nWARNING: shaders.fx:2: second\n",
         "shaders.fx:1: first"},
        {"Linking fragment stage: missing\nWARNING: later\n", "later"},
        {"Linking fragment stage: missing\nmore\n", "Linking fragment stage: missing"},
        {"ERROR: shaders.fx:2: only\n", "shaders.fx:2: only"},
        {"\n \n", ""},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(firstErrorLine(entry.log), entry.line) << entry.log;
    }
}

TEST(ShaderCompiler, AFileWithAWarningThenAnErrorIsReportedByTheError) {
    ScopedWorkingDirectory directory;
    const std::string warning = "#extension GL_tinkerloom_none : enable\n";
    directory.write("warned.fx", warning + pixelSource);
    directory.write("broken.fx", warning + "float4 ps_main() : SV_Target {\n  return 1\n}\n");
    const ShaderCompileResult warned =
        compileHlslFile(directory.path() / "warned.fx", viewMacros, "ps_main", "ps_4_0");
    EXPECT_TRUE(warned.succeeded) << "a warning alone fails nothing: " << warned.firstError;
    // Both ways of compiling must choose the same line, since a caller may get its message from
    // either.
    for (const bool bounded : {false, true}) {
        SCOPED_TRACE(bounded ? "in the helper program" : "in this process");
        const ShaderCompileResult broken =
            bounded
                ? compileHlslFileBounded(directory.path() / "broken.fx", viewMacros, "ps_main",
                                         "ps_4_0", std::chrono::milliseconds(10000))
                : compileHlslFile(directory.path() / "broken.fx", viewMacros, "ps_main", "ps_4_0");
        EXPECT_FALSE(broken.succeeded);
        EXPECT_THAT(broken.firstError, StartsWith("broken.fx:4:"));
    }
}

TEST(ShaderCompiler, VaryingsMatchBySemanticWhateverTheirOrder) {
    // The pixel stage declares its inputs in another order and leaves one out.
    constexpr std::string_view source = R"(
struct VertexOut { float4 position : SV_Position; float2 uv : TEXCOORD0; float4 tint : COLOR0;
                   float depth : TEXCOORD1; };
VertexOut vs_main(float3 position : POSITION) {
    VertexOut output;
    output.position = float4(position, 1); output.uv = position.xy;
    output.tint = float4(position, 1); output.depth = position.z;
    return output;
}
float4 ps_main(float depth : TEXCOORD1, float4 tint : COLOR0) : SV_Target {
    return tint * depth;
}
)";
    // Both stages come from one source but from separate compiles, so neither result can be
    // adjusted to the other. Here depth is the last output of the vertex stage and the first input
    // of the pixel stage: pairing by position would feed it something else.
    const ShaderCompileResult vertex = compile(source, "vs_main", "vs_4_0");
    const ShaderCompileResult pixel = compile(source, "ps_main", "ps_4_0");
    ASSERT_TRUE(vertex.succeeded) << vertex.firstError;
    ASSERT_TRUE(pixel.succeeded) << pixel.firstError;
    for (const char* name : {"tl_COLOR0", "tl_TEXCOORD1"}) {
        EXPECT_THAT(vertex.shader.glsl, HasSubstr(std::string("out ")));
        EXPECT_THAT(vertex.shader.glsl, HasSubstr(name));
        EXPECT_THAT(pixel.shader.glsl, HasSubstr(name));
    }
    // Explicit locations would make OpenGL pair the varyings by number and not by name, and the
    // numbers differ here because the pixel stage has its own order and leaves out TEXCOORD0.
    EXPECT_THAT(pixel.shader.glsl, ::testing::Not(HasSubstr("location = 0) in")));
}

// The digits at the end form the index, 0 if there are none, and the rest is the name in capitals,
// as HLSL semantics ignore case. Digits further in belong to the name: A1B2 is A1B with index 2.
TEST(ShaderCompiler, SemanticsSplitIntoNameAndIndex) {
    struct Case {
        const char* semantic;
        const char* name;
        std::uint32_t index;
    };
    for (const Case& split :
         {Case{"TEXCOORD0", "TEXCOORD", 0}, Case{"texcoord3", "TEXCOORD", 3},
          Case{"COLOR", "COLOR", 0}, Case{"Position12", "POSITION", 12}, Case{"A1B2", "A1B", 2}}) {
        const SplitSemantic result = splitSemantic(split.semantic);
        EXPECT_EQ(result.name, split.name) << split.semantic;
        EXPECT_EQ(result.index, split.index) << split.semantic;
    }
}

// --- The bounded compile in a child process -------------------------------------------------

// A pixel shader whose every macro doubles the one before: expanding the last would take years.
std::string endlessPixelShader() {
    std::string source = "#define A0 x\n";
    // Same doubling as a short chain would have, but 40 levels deep: a level has twice the tokens
    // of the one below plus three, so A40 stands for 4 * 2^40 - 3, over four million million. The
    // text itself stays at a few dozen lines.
    for (int level = 1; level <= 40; ++level) {
        source += "#define A" + std::to_string(level) + " (A" + std::to_string(level - 1) + "+A" +
                  std::to_string(level - 1) + ")\n";
    }
    // x is declared, so the expansion has no unknown name that could end the compile early with an
    // ordinary error.
    return source + "float4 ps_main() : SV_Target { float x = 1; return A40; }\n";
}

// The bounded compile must be a drop-in for the direct one: its result comes back from another
// process, so the GLSL, the number of samplers and, for a broken file, the message are compared
// with those of a compile in this process.
TEST(BoundedShaderCompile, GivesWhatTheCompilerGives) {
    const ShaderCompileResult direct =
        compileHlslFile(TINKERLOOM_SHIPPED_SHADER_FILE, viewMacros, "ps_main", "ps_4_0");
    const ShaderCompileResult bounded =
        compileHlslFileBounded(TINKERLOOM_SHIPPED_SHADER_FILE, viewMacros, "ps_main", "ps_4_0",
                               std::chrono::milliseconds(10000));
    ASSERT_TRUE(bounded.succeeded) << bounded.firstError;
    EXPECT_EQ(bounded.shader.glsl, direct.shader.glsl);
    ASSERT_EQ(bounded.shader.samplers.size(), direct.shader.samplers.size());

    ScopedWorkingDirectory directory;
    directory.write("broken.fx", "float4 ps_main() : SV_Target { return 1 }");
    const ShaderCompileResult broken =
        compileHlslFileBounded(directory.path() / "broken.fx", viewMacros, "ps_main", "ps_4_0",
                               std::chrono::milliseconds(10000));
    EXPECT_FALSE(broken.succeeded);
    EXPECT_EQ(broken.firstError,
              compileHlslFile(directory.path() / "broken.fx", viewMacros, "ps_main", "ps_4_0")
                  .firstError);
}

TEST(BoundedShaderCompile, StopsACompileThatWouldRunForEver) {
    const std::string source = endlessPixelShader();
    ScopedWorkingDirectory directory;
    directory.write("endless.fx", source);

    // The limit is short to keep the test quick; the expected message repeats it along with the
    // entry point. The compiles meant to succeed get 10 seconds, so that a slow machine or the
    // start of a new process does not fail them.
    const ShaderCompileResult result =
        compileHlslFileBounded(directory.path() / "endless.fx", viewMacros, "ps_main", "ps_4_0",
                               std::chrono::milliseconds(300));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.firstError, "endless.fx: compiling ps_main took longer than 300 ms and was "
                                 "stopped");

    // The compiler that was stopped is replaced for the next file.
    const ShaderCompileResult next =
        compileHlslFileBounded(TINKERLOOM_SHIPPED_SHADER_FILE, viewMacros, "vs_main", "vs_4_0",
                               std::chrono::milliseconds(10000));
    EXPECT_TRUE(next.succeeded) << next.firstError;
}

TEST(BoundedShaderCompile, ACompileThatExhaustsItsMemoryIsAMessageAndTheNextCompileWorks) {
#ifdef TINKERLOOM_SANITIZED
    GTEST_SKIP() << "the compiler's memory limit does not hold under a sanitizer";
#endif
    // The doubling macros take memory at some hundreds of megabytes a second: long before this
    // time limit, the compiler meets its limit on memory.
    ScopedWorkingDirectory directory;
    // The same shader as in the time limit test. Which message comes out depends on the limit met
    // first: 300 ms there, memory here, as two minutes leave ample time to use it up.
    directory.write("endless.fx", endlessPixelShader());
    const ShaderCompileResult result =
        compileHlslFileBounded(directory.path() / "endless.fx", viewMacros, "ps_main", "ps_4_0",
                               std::chrono::milliseconds(120000));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.firstError, "endless.fx: the shader compiler ran out of memory");

    // Running out of memory must cost no more than the one compile: the next call has to find or
    // start a working compiler without any step by the caller.
    const ShaderCompileResult next =
        compileHlslFileBounded(TINKERLOOM_SHIPPED_SHADER_FILE, viewMacros, "vs_main", "vs_4_0",
                               std::chrono::milliseconds(10000));
    EXPECT_TRUE(next.succeeded) << next.firstError;
}

// The program runs threads of its own (Qt's, the driver's, the timer's). A compiler process
// that began as a copy of the program (fork without exec) would inherit whatever lock another
// thread held at that moment, and wait on it for ever: here another thread compiles in this
// process all along, taking the compiler's own locks, while new compiler processes start.
TEST(BoundedShaderCompile, WorksWhileAnotherThreadCompilesInTheProgram) {
    const std::string source = endlessPixelShader();
    ScopedWorkingDirectory directory;
    directory.write("endless.fx", source);

    // Shared by the two threads, hence atomic: a plain bool read in the loop while this thread
    // writes it would be a data race.
    std::atomic<bool> stop{false};
    std::thread otherThread([&stop] {
        while (!stop.load()) {
            // The result is dropped on purpose: this loop is there to keep the compiler busy in
            // this process while the rounds below start new ones.
            compile("float4 ps_main() : SV_Target { return 1; }", "ps_main", "ps_4_0");
        }
    });
    for (int round = 0; round < 20; ++round) {
        // A compile stopped at its limit ends the compiler process; the next starts another.
        compileHlslFileBounded(directory.path() / "endless.fx", viewMacros, "ps_main", "ps_4_0",
                               std::chrono::milliseconds(1));
        // If a new process did hang on a lock, the time limit would turn that into a failed round
        // with a message, not a test that never ends.
        const ShaderCompileResult next =
            compileHlslFileBounded(TINKERLOOM_SHIPPED_SHADER_FILE, viewMacros, "ps_main", "ps_4_0",
                                   std::chrono::milliseconds(10000));
        // Has to stay an EXPECT: an ASSERT would return from the test while otherThread is still
        // running, and destroying a thread that was not joined ends the whole program.
        EXPECT_TRUE(next.succeeded) << "round " << round << ": " << next.firstError;
    }
    // Must come before the join, which would otherwise wait for a loop that nothing stops.
    stop = true;
    otherThread.join();
}

TEST(BoundedShaderCompile, ACrashOfTheCompilerIsAMessageAndTheNextCompileWorks) {
    // Nesting this deep overflows the compiler's stack.
    const std::string opening(200000, '(');
    const std::string closing(200000, ')');
    ScopedWorkingDirectory directory;
    directory.write("deep.fx",
                    "float4 ps_main() : SV_Target { return " + opening + "1" + closing + "; }\n");

    const ShaderCompileResult result =
        compileHlslFileBounded(directory.path() / "deep.fx", viewMacros, "ps_main", "ps_4_0",
                               std::chrono::milliseconds(10000));
    EXPECT_FALSE(result.succeeded);
    // Compared up to the bracket only: what follows describes how the process ended, and the test
    // leaves that open.
    EXPECT_THAT(result.firstError, StartsWith("deep.fx: the shader compiler crashed ("));

    // A crash takes the compiler process with it, so this call succeeds only if a new one takes
    // its place.
    const ShaderCompileResult next =
        compileHlslFileBounded(TINKERLOOM_SHIPPED_SHADER_FILE, viewMacros, "ps_main", "ps_4_0",
                               std::chrono::milliseconds(10000));
    EXPECT_TRUE(next.succeeded) << next.firstError;
}

} // namespace
} // namespace tinkerloom::platform
