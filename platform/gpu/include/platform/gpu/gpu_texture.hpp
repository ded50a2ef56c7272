// What the graphics interface knows of every texture, whichever backend made it: each backend's
// textures derive from GpuTexture, and the interface checks the operations on a texture (views,
// render targets, mapping) against it before the backend sees them.
#pragma once

#include "platform/gpu/gpu_descriptions.hpp"
#include "platform/gpu/gpu_ref.hpp"

namespace tinkerloom::platform {

struct GpuTexture : GpuObject {
    GpuTexture(const TextureDescription& made, bool isBackBuffer)
        : description(made), backBuffer(isBackBuffer) {}

    // A back buffer's is its size when it was fetched, in the swap chain's format.
    TextureDescription description;
    // The swap chain's buffer: drawn into through a render target, never mapped nor viewed.
    bool backBuffer = false;
    // From a successful mapDiscard to its unmap.
    bool mapped = false;
};

} // namespace tinkerloom::platform
