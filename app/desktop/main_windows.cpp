// The desktop program's entry point on Windows: a GUI program whose command line after its
// own name, without the blanks at its end, is one path.
#include "app/command_line.hpp"
#include "app/desktop_program.hpp"
#include "platform/system/win32/utf16.hpp"

#include <windows.h>
#include <cstdio>

namespace {

bool hasStandardHandle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A GUI program started from a console has no standard output or error unless they were
// redirected; it then writes its lines (usage, version, why start-up failed) to that console.
void reachTheStartingConsole() {
    if (hasStandardHandle(STD_OUTPUT_HANDLE) && hasStandardHandle(STD_ERROR_HANDLE)) {
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    FILE* reopened = nullptr;
    if (!hasStandardHandle(STD_OUTPUT_HANDLE)) {
        reopened = std::freopen("CONOUT$", "w", stdout);
    }
    if (!hasStandardHandle(STD_ERROR_HANDLE)) {
        reopened = std::freopen("CONOUT$", "w", stderr);
    }
    (void)reopened;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    reachTheStartingConsole();
    const std::string remainder =
        commandLine != nullptr ? tinkerloom::platform::utf8FromUtf16(commandLine) : std::string();
    return tinkerloom::runDesktopProgram("tinkerloom",
                                         std::string(tinkerloom::withoutTrailingBlanks(remainder)));
}
