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

struct DrawOutcome {
    bool imageTransferred = false; // the image reached the texture
    bool presented = false;        // and the presentation succeeded (not failed nor occluded)
};

// Clears, transfers `image`, draws and presents.
DrawOutcome drawAndPresent(Renderer& renderer, const std::uint32_t* image,
                           std::uint8_t syncInterval) {
    platform::GraphicsApi& api = renderer.api;
    if (renderer.context && renderer.renderTarget) {
        api.clearRenderTarget(renderer.context, renderer.renderTarget, clearColor);
    }
    bool imageTransferred = false;
    if (renderer.context && renderer.imageTexture) {
        platform::MappedTexture mapping;
        if (api.mapDiscard(renderer.context, renderer.imageTexture, mapping) == platform::gpuOk) {
            // Row y goes to the start of row y of the mapping; the pitch may exceed a row.
            if (mapping.data != nullptr && mapping.rowPitch >= imageRowBytes) {
                for (std::size_t row = 0; row < imageHeight; ++row) {
                    std::memcpy(mapping.data + row * mapping.rowPitch, image + row * imageWidth,
                                imageRowBytes);
                }
                imageTransferred = true;
            }
            api.unmap(renderer.context, renderer.imageTexture);
        }
    }
    if (canDraw(renderer)) {
        api.draw(renderer.context, static_cast<std::uint32_t>(quadVertices.size()), 0);
    }
    const bool presented =
        renderer.swapChain && api.present(renderer.swapChain, syncInterval) == platform::gpuOk;
    return {imageTransferred, presented};
}

// Puts `palette` into the palette texture; the status of the map.
platform::GpuStatus transferPalette(Renderer& renderer,
                                    const std::array<std::uint32_t, paletteSize>& palette) {
    if (!renderer.context || !renderer.paletteTexture) {
        return platform::gpuInvalidArgument;
    }
    platform::MappedTexture mapping;
    const platform::GpuStatus status =
        renderer.api.mapDiscard(renderer.context, renderer.paletteTexture, mapping);
    if (status != platform::gpuOk) {
        return status;
    }
    if (mapping.data == nullptr) {
        // A mapping without memory transfers nothing: the previous palette stays in use.
        renderer.api.unmap(renderer.context, renderer.paletteTexture);
        return platform::gpuNotMappable;
    }
    std::memcpy(mapping.data, palette.data(), paletteBytes);
    renderer.api.unmap(renderer.context, renderer.paletteTexture);
    return platform::gpuOk;
}

} // namespace

Renderer::Renderer(platform::GraphicsApi& graphicsApi) : api(graphicsApi) {
    fillImage(frame);
    setDefaultPalette(frame);
    transferredPalette = frame.palette;
}

void Renderer::presentFrame(std::uint8_t syncInterval) {
    if (syncInterval == 0 && windowShowsFrame &&
        std::memcmp(shownImage.data(), frame.image.data(), sizeof frame.image) == 0) {
        return;
    }
    const DrawOutcome drawn = drawAndPresent(*this, frame.image.data(), syncInterval);
    if (drawn.imageTransferred) {
        shownImage.assign(frame.image.begin(), frame.image.end());
    }
    if (canDraw(*this)) {
        shownPalette = transferredPalette;
    }
    // Only a presentation that succeeded shows the frame; after a failed (or occluded) one the
    // next frame must be drawn even when its image is the same.
    windowShowsFrame = drawn.imageTransferred && drawn.presented && canDraw(*this);
}

void forgetShownFrame(Renderer& renderer) {
    renderer.windowShowsFrame = false;
}

void showPresentedFrameAgain(Renderer& renderer) {
    if (renderer.shownImage.size() != static_cast<std::size_t>(imageTexelCount)) {
        return;
    }
    // The palette of the picture, if another has been transferred since.
    const bool otherPalette = renderer.shownPalette != renderer.transferredPalette &&
                              transferPalette(renderer, renderer.shownPalette) == platform::gpuOk;
    const DrawOutcome drawn = drawAndPresent(renderer, renderer.shownImage.data(), 0);
    if (otherPalette && transferPalette(renderer, renderer.transferredPalette) != platform::gpuOk) {
        renderer.transferredPalette = renderer.shownPalette;
    }
    renderer.windowShowsFrame =
        drawn.imageTransferred && drawn.presented && !otherPalette && canDraw(renderer);
}

std::int32_t Renderer::uploadPalette() {
    windowShowsFrame = false;
    const platform::GpuStatus status = transferPalette(*this, frame.palette);
    if (status == platform::gpuOk) {
        transferredPalette = frame.palette;
    }
    return status;
}

} // namespace tinkerloom
