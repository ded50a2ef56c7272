// The Windows graphics backend: Direct3D 11 and DXGI on the window's client area, shaders
// compiled by the system's HLSL compiler (d3dcompiler_47). WindowHandle::native is an HWND.
#pragma once

#include "platform/gpu/graphics_api.hpp"

namespace tinkerloom::platform {

// The one instance of the backend for the process.
GraphicsApi& direct3d11GraphicsApi();

// Whether present() keeps sync intervals 1 and 2 to the screen's refresh rate itself, as well
// as asking the swap chain to (on by default): some drivers (Wine's among them) ignore sync
// intervals. Off leaves it to the driver alone; only measurements turn it off.
void setDirect3d11OwnPresentPacing(bool enabled);

} // namespace tinkerloom::platform
