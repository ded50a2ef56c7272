// The README's shader example (every second row darker) compiles with glslang as it does with
// the Direct3D compilers (d3d11_renderer_test.cpp checks Wine's).
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace tinkerloom::platform {
namespace {

// A file that cannot be opened gives an empty string and no error, so the searches in the test
// below are what report it. Binary mode leaves line ends as they are stored, and the search for
// the fence relies on a plain newline after it.
std::string readText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ReadmeShaderExample, CompilesInPlaceOfTheShippedPixelShader) {
    const std::string readme = readText(TINKERLOOM_SOURCE_DIR "/README.md");
    const std::size_t start = readme.find("```hlsl\n");
    ASSERT_NE(start, std::string::npos) << "no hlsl example in the README";
    // The opening fence with its newline is 8 characters long. Searching from behind it keeps the
    // closing search from finding the opening fence again.
    const std::size_t end = readme.find("```", start + 8);
    ASSERT_NE(end, std::string::npos);
    std::string shaders = readText(TINKERLOOM_SHIPPED_SHADER_FILE);
    const std::size_t pixelShader = shaders.find("float4 ps_main");
    ASSERT_NE(pixelShader, std::string::npos);
    // Everything from ps_main on gives way to the example, while the declarations before it stay,
    // so the example may use them.
    shaders = shaders.substr(0, pixelShader) + readme.substr(start + 8, end - start - 8);

    const std::vector<ShaderMacro> macros{
        {"VIEW_W", "640.000000"}, {"VIEW_H", "480.000000"}, {"ASPECT", "1.333333"}};
    for (const auto& [entry, profile] :
         {std::pair{"vs_main", "vs_4_0"}, std::pair{"ps_main", "ps_4_0"}}) {
        const ShaderCompileResult result =
            compileHlslSource(shaders, "shaders.fx", macros, entry, profile);
        EXPECT_TRUE(result.succeeded) << entry << ": " << result.firstError;
    }
}

} // namespace
} // namespace tinkerloom::platform
