// Creation and release of the Renderer's device objects. Each step that fails ends the creation
// with its status and leaves what was made in place until the next release.
#include "render/renderer.hpp"
#include "render/shader_file.hpp"
#include "render/shader_macros.hpp"

namespace tinkerloom {

namespace {

using platform::gpuOk;
using platform::GpuStatus;

// Bytes from one vertex to the next in the vertex buffer. The three elements of quadVertexLayout
// take 12 + 8 + 16 = 36 bytes, so a change to QuadVertex has to be matched there.
constexpr std::uint32_t vertexStride = sizeof(QuadVertex);
// Also serves as a bit number: createShaders tests 1 << 2 = 4 in the mask of textures the pixel
// shader reads.
constexpr std::uint32_t presentedCopySlot = 2; // t2
constexpr std::uint32_t fallbackViewportWidth = 320;
constexpr std::uint32_t fallbackViewportHeight = 240;

// The format is written out again where createTextures makes the view of this texture; change both
// together.
constexpr platform::TextureDescription imageTextureDescription{
    .dimension = platform::TextureDimension::twoD,
    .width = imageWidth,
    .height = imageHeight,
    .format = platform::PixelFormat::blue8Green8Red8Alpha8,
};

// One row with a texel for each palette entry. The shader resource view in createTextures has to
// stay one-dimensional too, with the same format.
constexpr platform::TextureDescription paletteTextureDescription{
    .dimension = platform::TextureDimension::oneD,
    .width = paletteSize,
    .height = 1,
    .format = platform::PixelFormat::blue8Green8Red8Alpha8,
};

// Offsets count from the start of a vertex. The appended elements follow the one before them:
// POSITION at 0, TEXCOORD at 12 after three floats, COLOR at 20 after two more. The names have to
// match the inputs of vs_main, or createInputLayout fails.
constexpr std::array<platform::VertexElement, 3> quadVertexLayout{{
    {"POSITION", 0, platform::VertexFormat::float3, 0},
    {"TEXCOORD", 0, platform::VertexFormat::float2, platform::appendAlignedElement},
    {"COLOR", 0, platform::VertexFormat::float4, platform::appendAlignedElement},
}};

// A view of quadVertices rather than a copy, in the form createBuffer takes its initial data.
std::span<const std::byte> quadVertexBytes() {
    return std::as_bytes(std::span<const QuadVertex>(quadVertices));
}

} // namespace

namespace {

// Device, immediate context and swap chain in one call (the buffers take the window's client
// size), then the render target on the back buffer, bound.
GpuStatus createSwapChainAndRenderTarget(Renderer& renderer, platform::WindowHandle window) {
    platform::GraphicsApi& api = renderer.api;
    const platform::SwapChainDescription swapChainDescription{
        .format = platform::PixelFormat::red8Green8Blue8Alpha8,
        .bufferCount = 1,
    };
    // Has to come first: the other creation steps need the device, and the binding calls need the
    // context.
    GpuStatus status = api.createDeviceAndSwapChain(
        window, swapChainDescription, renderer.swapChain, renderer.device, renderer.context);
    if (status != gpuOk) {
        return status;
    }
    // The back buffer is kept: each presentation copies it into t2.
    status = api.getBackBuffer(renderer.swapChain, renderer.backBuffer);
    if (status != gpuOk) {
        return status;
    }
    status =
        api.createRenderTargetView(renderer.device, renderer.backBuffer, renderer.renderTarget);
    if (status != gpuOk) {
        return status;
    }
    api.setRenderTarget(renderer.context, renderer.renderTarget);
    return gpuOk;
}

// The whole client area, or a fallback size when the window will not say.
platform::Viewport viewportOf(platform::GraphicsApi& api, platform::WindowHandle window) {
    platform::Viewport viewport;
    platform::ClientRect client;
    // The fallback is for a failed query only. A query that succeeds with an empty rectangle gives
    // a viewport of 0 by 0, while one with left 10 and right 650 gives a width of 640.
    if (api.getClientRect(window, client)) {
        viewport.width = static_cast<float>(client.right - client.left);
        viewport.height = static_cast<float>(client.bottom - client.top);
    } else {
        viewport.width = static_cast<float>(fallbackViewportWidth);
        viewport.height = static_cast<float>(fallbackViewportHeight);
    }
    return viewport;
}

// The quad's vertex buffer and the blend state, the latter bound.
GpuStatus createQuadAndBlendState(Renderer& renderer) {
    platform::GraphicsApi& api = renderer.api;
    // The width is taken from the same array that quadVertexBytes() exposes, so the buffer and its
    // initial data keep the same size when vertices are added or removed.
    const platform::BufferDescription vertexBufferDescription{
        .byteWidth = static_cast<std::uint32_t>(sizeof(quadVertices)),
    };
    GpuStatus status = api.createBuffer(renderer.device, vertexBufferDescription, quadVertexBytes(),
                                        renderer.vertexBuffer);
    if (status != gpuOk) {
        return status;
    }
    status = api.createBlendState(renderer.device, platform::BlendDescription::sourceAlphaOver,
                                  renderer.blendState);
    if (status != gpuOk) {
        return status;
    }
    api.setBlendState(renderer.context, renderer.blendState);
    return gpuOk;
}

// The copies of the presented window read at t2: two dark textures of the back buffer's size
// and format, with their views. None for a back buffer without area (a minimised window),
// which leaves t2 unbound.
std::int32_t createPresentedCopies(Renderer& renderer) {
    platform::GraphicsApi& api = renderer.api;
    // Set before the early return, so that the index starts at 0 even when no copies are made.
    renderer.newestCopy = 0;
    // The cast gives null for an empty handle and for an object that is not a GpuTexture. Both are
    // treated like a back buffer without area: no copies, and no failure.
    const auto* backBuffer = dynamic_cast<const platform::GpuTexture*>(renderer.backBuffer.get());
    if (backBuffer == nullptr || backBuffer->description.width == 0 ||
        backBuffer->description.height == 0) {
        return gpuOk;
    }
    // Starting from the back buffer's own description keeps size and format equal, which a copy of
    // a whole texture requires. Only the right to be copied into is added.
    platform::TextureDescription description = backBuffer->description;
    description.copyTarget = true;
    // Texture and view share an index. If the second round fails, the first pair stays in place,
    // and releaseDeviceResources goes over both.
    for (std::size_t copy = 0; copy < renderer.presentedCopies.size(); ++copy) {
        GpuStatus status =
            api.createTexture(renderer.device, description, renderer.presentedCopies[copy]);
        if (status != gpuOk) {
            return status;
        }
        status =
            api.createShaderResourceView(renderer.device, renderer.presentedCopies[copy],
                                         {description.format, platform::TextureDimension::twoD},
                                         renderer.presentedCopyViews[copy]);
        if (status != gpuOk) {
            return status;
        }
    }
    return gpuOk;
}

// The image (t0) filled from the frame, the palette (t1), the copies of the presented window
// (t2); the views and the sampler, bound to their slots (t2 at each draw).
std::int32_t createTextures(Renderer& renderer) {
    platform::GraphicsApi& api = renderer.api;

    GpuStatus status =
        api.createTexture(renderer.device, imageTextureDescription, renderer.imageTexture);
    if (status != gpuOk) {
        return status;
    }
    bool filled = false;
    status = transferImage(renderer, renderer.imageTexture, renderer.frame.image.data(), filled);
    if (status != gpuOk) {
        return status;
    }

    status = api.createTexture(renderer.device, paletteTextureDescription, renderer.paletteTexture);
    if (status != gpuOk) {
        return status;
    }
    status = renderer.uploadPalette();
    if (status != gpuOk) {
        return status;
    }

    status = api.createShaderResourceView(
        renderer.device, renderer.imageTexture,
        {platform::PixelFormat::blue8Green8Red8Alpha8, platform::TextureDimension::twoD},
        renderer.imageView);
    if (status != gpuOk) {
        return status;
    }
    status = api.createShaderResourceView(
        renderer.device, renderer.paletteTexture,
        {platform::PixelFormat::blue8Green8Red8Alpha8, platform::TextureDimension::oneD},
        renderer.paletteView);
    if (status != gpuOk) {
        return status;
    }
    // A window without area also comes back as gpuOk, so a minimised window does not stop the
    // creation here; only a texture or view that could not be made does.
    if (const std::int32_t copies = createPresentedCopies(renderer); copies != gpuOk) {
        return copies;
    }
    status = api.createSamplerState(renderer.device, platform::SamplerDescription::pointClamped,
                                    renderer.samplerState);
    if (status != gpuOk) {
        return status;
    }

    // Binding waits until every object above exists, so a step that fails leaves none of these
    // three slots set by this function.
    api.setPixelShaderResource(renderer.context, 0, renderer.imageView);
    api.setPixelShaderResource(renderer.context, 1, renderer.paletteView);
    api.setPixelShaderSampler(renderer.context, 0, renderer.samplerState);
    return gpuOk;
}

// Compiles both entry points of shaders.fx with the viewport's size as macros, makes and binds
// the shaders and the input layout.
std::int32_t createShaders(Renderer& renderer, const platform::Viewport& viewport) {
    platform::GraphicsApi& api = renderer.api;
    // Cleared at the start, so a text found here afterwards belongs to this attempt and not to an
    // earlier one.
    renderer.shaderError.clear();

    const std::vector<platform::ShaderMacro> macros = shaderMacros(viewport);
    const ShaderFileLocation file = locateShaderFile();
    std::string error;
    // A failure here does not return yet: the pixel shader is compiled as well, and the check on
    // the two code objects further down decides.
    if (api.compileShaderFromFile(file.path, macros, "vs_main", "vs_4_0", renderer.vertexShaderCode,
                                  error) != gpuOk) {
        renderer.shaderError = error;
    }
    error.clear();
    // The compile stands left of the &&, so it runs whatever happened to the vertex shader. Only
    // the storing of its text depends on shaderError being empty: when both fail, the text for
    // vs_main is kept.
    if (api.compileShaderFromFile(file.path, macros, "ps_main", "ps_4_0", renderer.pixelShaderCode,
                                  error) != gpuOk &&
        renderer.shaderError.empty()) {
        renderer.shaderError = error;
    }
    // Comes after both compiles so that the description of the missing file replaces whatever the
    // compiler reported about it.
    if (!file.found) {
        renderer.shaderError = describeMissingShaderFile(file);
    }
    if (!renderer.vertexShaderCode || !renderer.pixelShaderCode) {
        // The compiler may fail without giving a text; the caller still gets a message that names
        // the file.
        if (renderer.shaderError.empty()) {
            renderer.shaderError = std::string(shaderFileName) + " did not compile";
        }
        return shaderStatusNotMade;
    }

    // Both shaders are attempted before either status is looked at. If both fail, the vertex
    // shader's status is the one reported.
    const GpuStatus vertexStatus = api.createVertexShader(
        renderer.device, api.shaderCode(renderer.vertexShaderCode), renderer.vertexShader);
    const GpuStatus pixelStatus = api.createPixelShader(
        renderer.device, api.shaderCode(renderer.pixelShaderCode), renderer.pixelShader);
    if (vertexStatus != gpuOk || pixelStatus != gpuOk) {
        const GpuStatus failed = vertexStatus != gpuOk ? vertexStatus : pixelStatus;
        renderer.shaderError =
            std::string(shaderFileName) + ": the " + (vertexStatus != gpuOk ? "vertex" : "pixel") +
            " shader could not be made: " + std::string(platform::describeGpuStatus(failed));
        return shaderStatusNotMade;
    }
    api.setVertexShader(renderer.context, renderer.vertexShader);
    api.setPixelShader(renderer.context, renderer.pixelShader);
    // The mask has one bit per texture slot. A shader that reads t0 and t2 gives 1 + 4 = 5, and 5
    // & 4 is not zero; one that reads t0 and t1 gives 3, and 3 & 4 is zero.
    renderer.shaderReadsPresentedCopy =
        (api.texturesReadBy(renderer.pixelShaderCode) & (1u << presentedCopySlot)) != 0;

    // The layout is checked against the inputs of the compiled vertex shader, so it needs that
    // code and cannot be made before the compile.
    const GpuStatus status =
        api.createInputLayout(renderer.device, quadVertexLayout,
                              api.shaderCode(renderer.vertexShaderCode), renderer.inputLayout);
    if (status != gpuOk) {
        renderer.shaderError = std::string(shaderFileName) +
                               ": the vertex layout cannot feed vs_main: " +
                               std::string(platform::describeGpuStatus(status));
        // Unlike the failures above, this one returns the device's own status and not
        // shaderStatusNotMade.
        return status;
    }
    api.setInputLayout(renderer.context, renderer.inputLayout);
    return gpuOk;
}

} // namespace

// Runs the steps in the order of their needs and returns the first status that is not gpuOk. It
// releases nothing itself, neither objects from an earlier creation nor those of a failed one;
// that is left to releaseDeviceResources.
std::int32_t createDeviceResources(Renderer& renderer, platform::WindowHandle window) {
    forgetShownFrame(renderer);
    platform::GraphicsApi& api = renderer.api;
    GpuStatus status = createSwapChainAndRenderTarget(renderer, window);
    if (status != gpuOk) {
        return status;
    }
    // Measured once and used twice, for the context and for the shader macros, so both work with
    // the same size. The size is compiled into the shaders, which therefore do not follow a later
    // change of the window.
    const platform::Viewport viewport = viewportOf(api, window);
    api.setViewport(renderer.context, viewport);
    status = createQuadAndBlendState(renderer);
    if (status != gpuOk) {
        return status;
    }
    status = createTextures(renderer);
    if (status != gpuOk) {
        return status;
    }
    status = createShaders(renderer, viewport);
    if (status != gpuOk) {
        return status;
    }
    // Reached only when the shaders and the input layout exist. Slot 0 is the one the layout's
    // elements read from, and offset 0 starts at the first vertex.
    api.setVertexBuffer(renderer.context, 0, renderer.vertexBuffer, vertexStride, 0);
    // In a strip, each vertex after the second forms a triangle with the two before it, so four
    // corners give two triangles and the order of quadVertices matters.
    api.setPrimitiveTopology(renderer.context, platform::PrimitiveTopology::triangleStrip);
    return gpuOk;
}

// Goes over every handle whether it was filled or not, so it also clears up after a creation that
// stopped half-way. It does not clear shaderError itself; createShaders does that at its next run.
void releaseDeviceResources(Renderer& renderer) {
    forgetShownFrame(renderer);
    renderer.swapChain.release();
    renderer.device.release();
    renderer.context.release();
    renderer.backBuffer.release();
    renderer.renderTarget.release();
    renderer.pixelShader.release();
    renderer.vertexShader.release();
    renderer.vertexBuffer.release();
    renderer.blendState.release();
    renderer.inputLayout.release();
    renderer.imageTexture.release();
    renderer.imageView.release();
    renderer.paletteTexture.release();
    renderer.paletteView.release();
    for (std::size_t copy = 0; copy < renderer.presentedCopies.size(); ++copy) {
        renderer.presentedCopies[copy].release();
        renderer.presentedCopyViews[copy].release();
    }
    renderer.newestCopy = 0;
    // Describes the pixel shader just released; createShaders works it out again from the new
    // code.
    renderer.shaderReadsPresentedCopy = false;
    renderer.steadyDraws = 0;
    renderer.samplerState.release();
    // These have to be emptied too, because createShaders judges its compiles by whether the two
    // handles hold code.
    renderer.vertexShaderCode.release();
    renderer.pixelShaderCode.release();
}

} // namespace tinkerloom
