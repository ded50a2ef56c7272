// Whether what the program writes on standard error reaches a person: not when it was started
// from a desktop entry, the Start menu or Explorer, where there is no terminal.
#pragma once

namespace tinkerloom::platform {

// True when standard error is a terminal (a console on Windows).
bool standardErrorIsTerminal();

} // namespace tinkerloom::platform
