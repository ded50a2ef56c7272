// The one line that a failed compile comes down to.
#include "platform/gpu/d3d11/hlsl_compile_message.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::platform {
namespace {

// Pins down how firstCompilerMessage brings a compiler's whole output down to one line, for the
// message layouts of both Wine's and Microsoft's compilers. Each test walks a table of outputs and
// expected lines, and prints the output when a row fails. The first table puts errors ahead of
// warnings, the second covers blank, unprintable and empty output, and the third passes a number
// of lines to take off the reported line numbers. The rows share no state, so one can be added on
// its own.
TEST(FirstCompilerMessage, IsTheFirstErrorAndAWarningOnlyWhenNoLineIsAnError) {
    struct Case {
        const char* messages;
        const char* line;
    };
    const Case cases[] = {
        // Wine's compiler: W for warnings, E for errors.
        {"shaders.fx:2:1: W4303: Ignoring unknown directive \"#bar\".\n"
         "shaders.fx:4:9: E5017: Aborting due to not yet implemented feature.\n"
         "shaders.fx:7:1: E5000: syntax error\n",
         "shaders.fx:4:9: E5017: Aborting due to not yet implemented feature."},
        {"shaders.fx:2:1: W4303: Ignoring unknown directive \"#bar\".\n",
         "shaders.fx:2:1: W4303: Ignoring unknown directive \"#bar\"."},
        // A warning that quotes something like a code is still a warning.
        {"shaders.fx:2:1: W4303: Ignoring unknown directive \"#x: E1: y\".\n"
         "shaders.fx:5:1: E5000: syntax error\n",
         "shaders.fx:5:1: E5000: syntax error"},
        // Microsoft's compiler.
        {"shaders.fx(3,1): warning X3206: implicit truncation of vector type\r\n"
         "shaders.fx(9,5): error X3004: undeclared identifier 'q'\r\n",
         "shaders.fx(9,5): error X3004: undeclared identifier 'q'"},
        {"shaders.fx(3,1): warning X3206: implicit truncation\r\n"
         "error X3501: 'vs_main': entrypoint not found\r\n",
         "error X3501: 'vs_main': entrypoint not found"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(firstCompilerMessage(testCase.messages, "shaders.fx", "vs_main"), testCase.line)
            << testCase.messages;
    }
}

// The file and entry point names supply the text when the output says nothing: empty output or
// bare line ends give "shaders.fx: vs_main did not compile". White space before a message is
// dropped, as the tab in the second row is, and a control byte becomes visible text, 0x1B turning
// into the four characters \x1B.
TEST(FirstCompilerMessage, IsTheFirstLineThatSaysSomethingKeptToOneLine) {
    struct Case {
        const char* messages;
        const char* line;
    };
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

// The backend puts three lines of its own before the file: a message names the file's line.
TEST(FirstCompilerMessage, CountsLinesFromTheFilesFirstLine) {
    struct Case {
        const char* messages;
        const char* line;
    };
    const Case cases[] = {
        {"shaders.fx:48:1: E5000: syntax error\n", "shaders.fx:45:1: E5000: syntax error"},
        {"shaders.fx(12,5): error X3004: undeclared identifier 'q'\r\n",
         "shaders.fx(9,5): error X3004: undeclared identifier 'q'"},
        {"shaders.fx:2:3: E5000: in the lines before\n",
         "shaders.fx:1:3: E5000: in the lines before"},
        // Only the file's own name is followed by a line.
        {"other.fx:48:1: E5000: x\n", "other.fx:48:1: E5000: x"},
        {"error X3501: 'vs_main': entrypoint not found\r\n",
         "error X3501: 'vs_main': entrypoint not found"},
        {"shaders.fx: 48 things\n", "shaders.fx: 48 things"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(firstCompilerMessage(testCase.messages, "shaders.fx", "vs_main", 3),
                  testCase.line)
            << testCase.messages;
    }
}

} // namespace
} // namespace tinkerloom::platform
