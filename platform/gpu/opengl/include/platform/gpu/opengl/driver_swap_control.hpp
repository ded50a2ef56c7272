// Telling the driver how many vertical blanks a swap waits for, through GLX or EGL, whichever
// made the context. Apart from the rest of the backend because the window system's headers
// that come with GLX would clash with Qt's.
#pragma once

namespace tinkerloom::platform::opengl {

// Not at all (the driver advertises no swap control), or through GLX_EXT_swap_control,
// GLX_MESA_swap_control or EGL.
enum class SwapControl { none, glxExt, glxMesa, egl };

// For a GLX context (its GLXContext), current on the calling thread: the swap control that the
// driver behind its screen advertises.
SwapControl findGlxSwapControl(void* glxContext);

// For an EGL context current on the calling thread: EGL has had swap intervals since 1.1.
SwapControl findEglSwapControl();

// Hands the interval to the driver for the current context's drawable; `eglDisplay` is the
// context's display when the control is EGL. False when the driver refused it.
bool setDriverSwapInterval(SwapControl control, void* eglDisplay, int interval);

} // namespace tinkerloom::platform::opengl
