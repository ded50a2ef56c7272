/*
 * Gives up processor time; a negative duration becomes 0, since DWORD is unsigned.
 */
#include "platform/system/sleep.hpp"

#include <windows.h>

namespace tinkerloom::platform {

void sleepMilliseconds(int milliseconds) {
    Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

void yieldProcessor() {
    SwitchToThread();
}

} // namespace tinkerloom::platform
