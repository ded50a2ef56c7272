#include "platform/system/terminal.hpp"

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tinkerloom::platform {

// Asked of the stream, not of descriptor 2: on Windows the program may have reopened standard
// error on the console it was started from (app/desktop/main_windows.cpp).
bool standardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

} // namespace tinkerloom::platform
