// A key press for the Win32 backend: WM_KEYDOWN of X posted to the main window's thread queue.
#include "bench/app/main_loop_measure.hpp"

#include <windows.h>

namespace tinkerloom::bench {

void postKeyPress(Application& app) {
    const auto window = static_cast<HWND>(app.windows->clientSurface(app.mainWindow).native);
    PostMessageW(window, WM_KEYDOWN, 'X', 1);
}

} // namespace tinkerloom::bench
