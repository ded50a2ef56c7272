#include "app/command_line.hpp"

#include "known_programs/rules_choice.hpp"
#include "tinkerloom/version.hpp"

namespace tinkerloom {

std::string joinArguments(int argumentCount, const char* const* arguments) {
    std::string joined;
    for (int index = 1; index < argumentCount; ++index) {
        if (index > 1) {
            joined += ' ';
        }
        joined += arguments[index];
    }
    return joined;
}

CommandLineRequest classifyCommandLine(std::string_view commandLine) {
    if (commandLine == "--help") {
        return CommandLineRequest::showUsage;
    }
    if (commandLine == "--version") {
        return CommandLineRequest::showVersion;
    }
    return CommandLineRequest::runProgram;
}

std::string_view withoutTrailingBlanks(std::string_view commandLine) {
    while (!commandLine.empty() && (commandLine.back() == ' ' || commandLine.back() == '\t')) {
        commandLine.remove_suffix(1);
    }
    return commandLine;
}

const char* programVersion() {
    return version;
}

std::string usageText() {
    return "Usage: tinkerloom [--rules NAME] [PATH]\n"
           "Runs the CHIP-8, SUPER-CHIP or MEGA-CHIP program image at PATH in a window.\n"
           "Everything after the program's name is the one PATH (quotes allowed); without it,\n"
           "open a program with F1 or drop it on the window.\n"
           "\n"
           "Keys: 1 2 3 4 / Q W E R / A S D F / Z X C V are the keypad,\n"
           "F1 Open ROM, F2 Start/Stop, F3 Reset, F4 Config, Esc quits.\n"
           "\n"
           "  --rules NAME  " +
           rulesOptionHelp(": each known program by its own rules", 16, 80) +
           "  --help        print this and exit\n"
           "  --version     print the version and exit\n";
}

} // namespace tinkerloom
