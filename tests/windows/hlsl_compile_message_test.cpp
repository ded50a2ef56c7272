// The one line that a failed compile comes down to.
#include "platform/gpu/d3d11/hlsl_compile_message.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::platform {
namespace {

// Runs firstCompilerMessage over sample compiler outputs and compares the one line it returns,
// falling back to the file and entry names when the output has no text.
TEST(FirstCompilerMessage, IsTheFirstLineThatSaysSomethingKeptToOneLine) {
    struct Case {
        const char* messages;
        const char* line;
    };
    // Blank lines and leading whitespace are skipped, and a control byte comes out as visible
    // text: the single byte 0x07 becomes the four characters \x07.
    const Case cases[] = {
        {"shaders.fx:3:5: E5000: syntax error\nshaders.fx:9:1: E5017: more\n",
         "shaders.fx:3:5: E5000: syntax error"},
        {"\r\n  \n\tshaders.fx(2,1): error X3000: unexpected token 'x'\r\n",
         "shaders.fx(2,1): error X3000: unexpected token 'x'"},
        {"a\x1b[31m red \x07 bell", "a\\x1B[31m red \\x07 bell"},
        {"", "shaders.fx: vs_main did not compile"},
        {"\n\r\n", "shaders.fx: vs_main did not compile"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(firstCompilerMessage(testCase.messages, "shaders.fx", "vs_main"), testCase.line)
            << testCase.messages;
    }
}

} // namespace
} // namespace tinkerloom::platform
