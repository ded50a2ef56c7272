// The desktop program's command line, as one text: on Linux the arguments after the program's
// name joined by single blanks, on Windows the command line after its name as Windows gives
// it. The program has always taken all of it as one path, in double quotes or not, so that
// "tinkerloom my game.ch8" opens "my game.ch8"; around the path stand the options: "--rules
// NAME" (or "--rules=NAME") before or after it, and "--help" ("-h") or "--version" alone.
#pragma once

#include "known_programs/rules_choice.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tinkerloom {

enum class CommandLineRequest { runProgram, showUsage, showVersion, usageError };

std::string joinArguments(int argumentCount, const char* const* arguments);
// showUsage for exactly "--help" or "-h", showVersion for exactly "--version", else
// runProgram.
CommandLineRequest classifyCommandLine(std::string_view commandLine);
// The command line Windows gives the program after its own name, without the blanks at its
// end: cmd.exe keeps the one before a redirection ("tinkerloom --version > v.txt"), and no
// path of a program image nor option ends in one.
std::string_view withoutTrailingBlanks(std::string_view commandLine);

struct DesktopCommandLine {
    CommandLineRequest request = CommandLineRequest::runProgram;
    std::optional<RulesChoice> rules; // --rules with a good NAME
    std::string path;                 // as given, quotes and inner blanks kept; empty: none
    std::string error;                // for usageError: what is wrong, in one line
};

// Whether anything (a file, a folder, a device, a dangling link) is at a path given on the
// command line, surrounding double quotes stripped as the loader strips them.
using PathLookup = std::function<bool(std::string_view path)>;
bool somethingIsAt(std::string_view commandLinePath);

// What the command line asks for. An unquoted command line that names something that exists,
// whole, is that path, whatever it looks like (a file "sk8.ch8 --rules chip8" still loads).
// Otherwise --rules NAME is taken from its front and its end, and what lies between is the
// path; a word of it outside double quotes that begins with '-' (and is not "-" alone) is a
// usage error, unless the path is unquoted and names something that exists (a quoted path's
// name ends at its closing quote, and the loader ignores what follows it).
DesktopCommandLine parseDesktopCommandLine(std::string_view commandLine,
                                           const PathLookup& exists = somethingIsAt);

// "1.0.0.101"
const char* programVersion();
// "Usage: tinkerloom [--rules NAME] [PATH]", without a newline.
std::string usageLine();
// Several lines saying how to start the program, beginning with usageLine() and ending with a
// newline.
std::string usageText();
// What the program writes on standard error for a usage error: the error, then the usage
// line, each ending with a newline.
std::string usageErrorText(const std::string& error);

} // namespace tinkerloom
