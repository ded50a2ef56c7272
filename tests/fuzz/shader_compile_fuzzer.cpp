// Feeds mutated shaders.fx text to the compile step the program uses at every resize: the
// check every backend runs first, then both entry points, with the window-size macros, through
// the bounded compile. Whatever the text, the check's refusal is one printable line, and a
// file it accepts compiles; each compile must come back within its time limit (plus the limit
// of starting the helper program) with a status, and a failure with one printable line saying
// why.
//
// Input: two bytes of viewport width and two of height (little-endian; zero height gives the
// macros of a minimised window), then the file's text.
#include "platform/gpu/gpu_descriptions.hpp"
#include "platform/gpu/shader_check/shader_check.hpp"
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"
#include "render/shader_macros.hpp"
#include "tests/support/temporary_folder.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace tinkerloom::fuzzing {

namespace {

constexpr std::chrono::milliseconds compileTimeLimit{2000};
constexpr std::chrono::milliseconds startMargin =
    platform::shaderCompilerStartLimit + std::chrono::seconds(1);

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "shader compile fuzzer: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

const std::filesystem::path& shaderFile() {
    static const support::TemporaryFolder folder;
    static const std::filesystem::path file = folder / "shaders.fx";
    return file;
}

// One line with no control characters: the reason is printed on standard error when
// start-up cannot make the shaders, and the file's own bytes must not break the line or
// reach the terminal as escapes.
bool isOnePrintableLine(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

void compileEntryPoint(const std::vector<platform::ShaderMacro>& macros,
                       std::string_view entryPoint, std::string_view profile, bool checked) {
    const auto started = std::chrono::steady_clock::now();
    const platform::ShaderCompileResult result = platform::compileHlslFileBounded(
        shaderFile(), macros, entryPoint, profile, compileTimeLimit);
    const auto took = std::chrono::steady_clock::now() - started;
    if (took > compileTimeLimit + startMargin) {
        fail("compiling " + std::string(entryPoint) + " took " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
             " ms");
    }
    // What the check passes must compile: a refusal from glslang alone would be given on
    // Linux only, at its own line.
    if (checked && !result.succeeded) {
        fail("the check accepted a file that " + std::string(entryPoint) +
             " does not compile with: \"" + result.firstError + "\"");
    }
    if (result.succeeded) {
        if (result.shader.glsl.empty()) {
            fail(std::string(entryPoint) + " compiled to no GLSL");
        }
        return;
    }
    if (!isOnePrintableLine(result.firstError)) {
        fail("a failed compile of " + std::string(entryPoint) +
             " did not give one printable line: \"" + result.firstError + "\"");
    }
}

} // namespace

} // namespace tinkerloom::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tinkerloom;
    if (size < 4) {
        return 0;
    }
    platform::Viewport viewport;
    viewport.width = static_cast<float>(data[0] | data[1] << 8);
    viewport.height = static_cast<float>(data[2] | data[3] << 8);
    {
        std::ofstream file(fuzzing::shaderFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 4), static_cast<std::streamsize>(size - 4));
    }
    const std::vector<platform::ShaderMacro> macros = shaderMacros(viewport);
    const std::optional<platform::ShaderCheckRefusal> refusal =
        platform::checkShaderFile(fuzzing::shaderFile(), macros);
    if (refusal && !fuzzing::isOnePrintableLine(refusal->message)) {
        fuzzing::fail("the check's refusal is not one printable line: \"" + refusal->message +
                      "\"");
    }
    fuzzing::compileEntryPoint(macros, "vs_main", "vs_4_0", !refusal);
    fuzzing::compileEntryPoint(macros, "ps_main", "ps_4_0", !refusal);
    return 0;
}
