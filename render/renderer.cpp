#include "render/renderer.hpp"

#include <algorithm>
#include <cstring>
#include <span>

namespace tinkerloom {

namespace {

constexpr std::size_t imageRowBytes = imageWidth * sizeof(std::uint32_t);
constexpr std::size_t paletteBytes = paletteSize * sizeof(std::uint32_t);

// The draw needs everything a complete creation binds; t2 may be missing (a window without
// area has no copies), and then reads dark.
bool canDraw(const Renderer& renderer) {
    return renderer.context && renderer.renderTarget && renderer.vertexShader &&
           renderer.pixelShader && renderer.inputLayout && renderer.vertexBuffer &&
           renderer.imageView && renderer.paletteView && renderer.samplerState;
}

struct DrawOutcome {
    bool imageTransferred = false; // the image reached the texture
    bool presented = false;        // and the presentation succeeded (not failed nor occluded)
};

using ImageView = std::span<const std::uint32_t, imageTexelCount>;

// Whether the whole image reached the texture.
bool transferWhole(Renderer& renderer, const platform::TextureRef& texture, ImageView image) {
    bool whole = false;
    return renderer.context && texture &&
           transferImage(renderer, texture, image.data(), whole) == platform::gpuOk && whole;
}

bool holds(const std::vector<std::uint32_t>& kept, ImageView image) {
    return kept.size() == image.size() &&
           std::memcmp(kept.data(), image.data(), image.size_bytes()) == 0;
}

// Which copy a presentation reads at t2, and whether it copies what it drew into the other.
struct PreviousPicture {
    std::size_t readCopy = 0;
    bool copyDrawn = false;
};

// Clears, transfers `image` to t0, draws with the chosen copy at t2, copies the drawing into
// the other copy if asked, and presents.
DrawOutcome drawAndPresent(Renderer& renderer, ImageView image, PreviousPicture previous,
                           std::uint8_t syncInterval) {
    platform::GraphicsApi& api = renderer.api;
    if (renderer.context && renderer.renderTarget) {
        api.clearRenderTarget(renderer.context, renderer.renderTarget, clearColor);
    }
    const bool imageTransferred = transferWhole(renderer, renderer.imageTexture, image);
    if (canDraw(renderer)) {
        api.setPixelShaderResource(renderer.context, 2,
                                   renderer.presentedCopyViews[previous.readCopy]);
        api.draw(renderer.context, static_cast<std::uint32_t>(quadVertices.size()), 0);
        const std::size_t other = 1 - previous.readCopy;
        // A failed copy leaves t2 as it was: the next presentation reads this one's t2 again.
        if (previous.copyDrawn && renderer.shaderReadsPresentedCopy &&
            renderer.presentedCopies[other] &&
            api.copyBackBuffer(renderer.context, renderer.backBuffer,
                               renderer.presentedCopies[other]) == platform::gpuOk) {
            renderer.newestCopy = other;
        }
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

platform::GpuStatus transferImage(Renderer& renderer, const platform::TextureRef& texture,
                                  const std::uint32_t* texels, bool& transferred) {
    transferred = false;
    platform::MappedTexture mapping;
    const platform::GpuStatus status = renderer.api.mapDiscard(renderer.context, texture, mapping);
    if (status != platform::gpuOk) {
        return status;
    }
    if (mapping.data != nullptr && mapping.rowPitch >= imageRowBytes) {
        for (std::size_t row = 0; row < imageHeight; ++row) {
            std::memcpy(mapping.data + row * mapping.rowPitch, texels + row * imageWidth,
                        imageRowBytes);
        }
        transferred = true;
    }
    renderer.api.unmap(renderer.context, texture);
    return platform::gpuOk;
}

Renderer::Renderer(platform::GraphicsApi& graphicsApi) : api(graphicsApi) {
    fillImage(frame);
    setDefaultPalette(frame);
    transferredPalette = frame.palette;
}

void Renderer::presentFrame(std::uint8_t syncInterval) {
    const ImageView image(frame.image);
    const bool samePicture = holds(shownImage, image) && shownPalette == transferredPalette;
    const std::uint32_t drawsNeeded = shaderReadsPresentedCopy ? steadyPictureDraws : 1;
    if (syncInterval == 0 && windowShowsFrame && samePicture && steadyDraws >= drawsNeeded) {
        return;
    }
    const DrawOutcome drawn = drawAndPresent(*this, image, {newestCopy, true}, syncInterval);
    if (drawn.imageTransferred) {
        shownImage.assign(frame.image.begin(), frame.image.end());
    }
    if (canDraw(*this)) {
        shownPalette = transferredPalette;
    }
    // Only a presentation that succeeded shows the frame; after a failed (or occluded) one the
    // next frame must be drawn even when its image is the same.
    windowShowsFrame = drawn.imageTransferred && drawn.presented && canDraw(*this);
    if (!windowShowsFrame) {
        steadyDraws = 0;
    } else if (samePicture) {
        steadyDraws = std::min(steadyDraws + 1, steadyPictureDraws);
    } else {
        steadyDraws = 1;
    }
}

void forgetShownFrame(Renderer& renderer) {
    renderer.windowShowsFrame = false;
}

void showPresentedFrameAgain(Renderer& renderer) {
    if (renderer.shownImage.size() != static_cast<std::size_t>(imageTexelCount)) {
        return;
    }
    const ImageView image(renderer.shownImage);
    // The palette of the picture, if another has been transferred since.
    const bool otherPalette = renderer.shownPalette != renderer.transferredPalette &&
                              transferPalette(renderer, renderer.shownPalette) == platform::gpuOk;
    // t2 as the last presentation read it: the copy that is not the newest.
    const DrawOutcome drawn = drawAndPresent(renderer, image, {1 - renderer.newestCopy, false}, 0);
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
