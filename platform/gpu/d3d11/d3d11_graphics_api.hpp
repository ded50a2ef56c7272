// The Windows graphics backend: Direct3D 11 and DXGI on the window's client area, shaders
// compiled by the system's HLSL compiler (d3dcompiler_47). WindowHandle::native is an HWND.
#pragma once

#include "platform/gpu/graphics_api.hpp"

namespace tinkerloom::platform {

// The one instance of the backend for the process.
GraphicsApi& direct3d11GraphicsApi();

} // namespace tinkerloom::platform
