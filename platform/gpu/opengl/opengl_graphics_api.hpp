// The real graphics backend: OpenGL 3.3 core or later on a context that Qt makes for the
// window's OpenGL surface. Needs a QGuiApplication (or QApplication) on the calling thread.
#pragma once

#include "platform/gpu/graphics_api.hpp"

class QSurfaceFormat;

namespace tinkerloom::platform {

// The one instance of the backend for the process.
GraphicsApi& openGlGraphicsApi();

// The surface format that windows handed to the backend should be given before they are
// created (QWindow::setFormat): OpenGL 3.3 core, eight bits per channel, double-buffered,
// no depth buffer, and a swap interval of 0 so that the layer decides about vertical blanks.
QSurfaceFormat openGlSurfaceFormat();

} // namespace tinkerloom::platform
