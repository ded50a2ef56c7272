// tinkerloom-run: runs a program without a window, in machine time, and reports on it.
#include "runner/runner_program.hpp"

#include <iostream>

#ifdef _WIN32
#include "platform/system/win32/utf16.hpp"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

// On Windows the arguments arrive as UTF-16 and become the UTF-8 the runner takes paths in.
// The standard output and error are binary: a report, a screen as text or a message is the
// same bytes as on Linux (lines end in \n), whether it goes to a console, a pipe or a file.
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::ios::sync_with_stdio(false);
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) {
        arguments.push_back(tinkerloom::platform::utf8FromUtf16(argv[index]));
    }
    return tinkerloom::runner::runTinkerloomRun(arguments, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tinkerloom::runner::runTinkerloomRun(arguments, std::cout, std::cerr);
}
#endif
