#include "render/renderer.hpp"

#include <cstring>

namespace tinkerloom {

namespace {

constexpr std::size_t imageRowBytes = imageWidth * sizeof(std::uint32_t);
constexpr std::size_t paletteBytes = paletteSize * sizeof(std::uint32_t);

// The draw needs everything a complete creation binds.
bool canDraw(const Renderer& renderer) {
    return renderer.context && renderer.renderTarget && renderer.vertexShader &&
           renderer.pixelShader && renderer.inputLayout && renderer.vertexBuffer &&
           renderer.imageView && renderer.paletteView && renderer.samplerState;
}

} // namespace

Renderer::Renderer(platform::GraphicsApi& graphicsApi) : api(graphicsApi) {
    fillImage(frame);
    setDefaultPalette(frame);
}

void Renderer::presentFrame(std::uint8_t syncInterval) {
    if (syncInterval == 0 && windowShowsFrame &&
        std::memcmp(shownImage.data(), frame.image.data(), sizeof frame.image) == 0) {
        return;
    }
    if (context && renderTarget) {
        api.clearRenderTarget(context, renderTarget, clearColor);
    }
    bool imageTransferred = false;
    if (context && imageTexture) {
        platform::MappedTexture mapping;
        if (api.mapDiscard(context, imageTexture, mapping) == platform::gpuOk) {
            // Row y goes to the start of row y of the mapping; the pitch may exceed a row.
            if (mapping.data != nullptr && mapping.rowPitch >= imageRowBytes) {
                for (std::size_t row = 0; row < imageHeight; ++row) {
                    std::memcpy(mapping.data + row * mapping.rowPitch,
                                frame.image.data() + row * imageWidth, imageRowBytes);
                }
                imageTransferred = true;
            }
            api.unmap(context, imageTexture);
        }
    }
    if (canDraw(*this)) {
        api.draw(context, static_cast<std::uint32_t>(quadVertices.size()), 0);
    }
    if (swapChain) {
        api.present(swapChain, syncInterval);
    }
    windowShowsFrame = imageTransferred && swapChain && canDraw(*this);
    if (windowShowsFrame) {
        shownImage.assign(frame.image.begin(), frame.image.end());
    }
}

void forgetShownFrame(Renderer& renderer) {
    renderer.windowShowsFrame = false;
}

std::int32_t Renderer::uploadPalette() {
    windowShowsFrame = false;
    if (!context || !paletteTexture) {
        return platform::gpuInvalidArgument;
    }
    platform::MappedTexture mapping;
    const platform::GpuStatus status = api.mapDiscard(context, paletteTexture, mapping);
    if (status != platform::gpuOk) {
        return status;
    }
    if (mapping.data != nullptr) {
        std::memcpy(mapping.data, frame.palette.data(), paletteBytes);
    }
    api.unmap(context, paletteTexture);
    return platform::gpuOk;
}

} // namespace tinkerloom
