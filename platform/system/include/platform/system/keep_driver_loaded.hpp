// The OpenGL driver is unloaded when Qt closes its display, and with it the names of the few
// blocks it never frees: a leak checker would then report them from a nameless module that no
// suppression can name. Pinning the driver keeps them attributed to it.
#pragma once

namespace tinkerloom::platform {

// Marks every loaded Mesa driver module (…_dri.so, libgallium…) as never to be unloaded.
void keepGraphicsDriverLoaded();

} // namespace tinkerloom::platform
