// The command line: the program's arguments joined by single blanks are one path, except
// that "--help" and "--version" alone ask for the usage and the version.
#pragma once

#include <string>
#include <string_view>

namespace tinkerloom {

enum class CommandLineRequest { runProgram, showUsage, showVersion };

std::string joinArguments(int argumentCount, const char* const* arguments);
CommandLineRequest classifyCommandLine(std::string_view commandLine);
// The command line Windows gives the program after its own name, without the blanks at its
// end: cmd.exe keeps the one before a redirection ("tinkerloom --version > v.txt"), and no
// path of a program image nor option ends in one.
std::string_view withoutTrailingBlanks(std::string_view commandLine);

// "1.0.0.101"
const char* programVersion();
// Several lines saying how to start the program, ending with a newline.
std::string usageText();

} // namespace tinkerloom
