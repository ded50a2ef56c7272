// The command line Windows gives the program after its own name, as cmd.exe, a shortcut or
// Explorer leave it, and what the program makes of it.
#include "app/command_line.hpp"

#include <gtest/gtest.h>
#include <string>

namespace tinkerloom::test {
namespace {

TEST(WindowsCommandLine, BlanksAtTheEndBelongToNeitherAPathNorAnOption) {
    const struct {
        const char* given;
        const char* path;
        CommandLineRequest request;
    } cases[] = {
        // cmd /c "tinkerloom.exe --version > v.txt" keeps the blank before the redirection.
        {"--version ", "--version", CommandLineRequest::showVersion},
        {"--help \t ", "--help", CommandLineRequest::showUsage},
        {"--version", "--version", CommandLineRequest::showVersion},
        {"pong.ch8  ", "pong.ch8", CommandLineRequest::runProgram},
        {"\"C:\\My Games\\pong 2.ch8\" ", "\"C:\\My Games\\pong 2.ch8\"",
         CommandLineRequest::runProgram},
        // Blanks inside stay: the whole remainder is one path.
        {"my  game.ch8", "my  game.ch8", CommandLineRequest::runProgram},
        {"--help x ", "--help x", CommandLineRequest::runProgram},
        {"   ", "", CommandLineRequest::runProgram},
        {"", "", CommandLineRequest::runProgram},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string("\"") + entry.given + "\"");
        const std::string_view path = withoutTrailingBlanks(entry.given);
        EXPECT_EQ(path, entry.path);
        EXPECT_EQ(classifyCommandLine(path), entry.request);
    }
}

} // namespace
} // namespace tinkerloom::test
