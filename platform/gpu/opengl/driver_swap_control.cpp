/*
 * Finds out which swap interval call the driver behind the current context honours, and makes that
 * call. The caller keeps the SwapControl that a find function returned and hands it back with each
 * interval. Both steps work on what is current on the calling thread, so the context must be made
 * current first.
 */
#include "platform/gpu/opengl/driver_swap_control.hpp"

#include <epoxy/egl.h>
#include <epoxy/glx.h>

namespace tinkerloom::platform::opengl {

SwapControl findGlxSwapControl(void* glxContext) {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr || glxContext == nullptr) {
        return SwapControl::none;
    }
    int screen = 0;
    // GLX extensions are listed per screen, so the context is asked which screen it belongs to.
    if (glXQueryContext(display, static_cast<GLXContext>(glxContext), GLX_SCREEN, &screen) !=
        Success) {
        return SwapControl::none;
    }
    // Every GLX library has the functions; whether the driver behind this screen honours them
    // is what its extension list says.
    if (epoxy_has_glx_extension(display, screen, "GLX_EXT_swap_control")) {
        return SwapControl::glxExt;
    }
    if (epoxy_has_glx_extension(display, screen, "GLX_MESA_swap_control")) {
        return SwapControl::glxMesa;
    }
    return SwapControl::none;
}

SwapControl findEglSwapControl() {
    return eglGetCurrentContext() != EGL_NO_CONTEXT ? SwapControl::egl : SwapControl::none;
}

bool setDriverSwapInterval(SwapControl control, void* eglDisplay, int interval) {
    switch (control) {
    case SwapControl::glxExt: {
        Display* display = glXGetCurrentDisplay();
        const GLXDrawable drawable = glXGetCurrentDrawable();
        if (display == nullptr || drawable == 0) {
            return false;
        }
        // This call returns no result, so true here means only that the request was made.
        glXSwapIntervalEXT(display, drawable, interval);
        return true;
    }
    case SwapControl::glxMesa:
        // The MESA call returns 0 on success and an error code otherwise, hence the comparison.
        return glXSwapIntervalMESA(static_cast<unsigned int>(interval)) == 0;
    case SwapControl::egl:
        return eglSwapInterval(static_cast<EGLDisplay>(eglDisplay), interval) == EGL_TRUE;
    case SwapControl::none:
        break;
    }
    return false;
}

} // namespace tinkerloom::platform::opengl
