// The presentation object: the device objects of the graphics layer and the frame image they
// show. The device objects are disposable (released and made again at every resize); the
// frame image lives as long as the Renderer, so the same picture and palette come back.
//
// The pixel shader reads three textures through the point sampler at s0: t0 the image being
// presented, t1 the palette, and t2 the window as last presented, from which a shader can
// make an afterglow that fades over several presentations. t2 has the window's size (VIEW_W x
// VIEW_H), texel (x, y) holding what the pixel at SV_POSITION (x + 0.5, y + 0.5) showed: a
// pixel shader reads its own pixel's at input.position.xy / float2(VIEW_W, VIEW_H). It is dark
// (all zeros) before the first presentation and after every creation of the device objects (a
// resize, a mended shader file). The window is copied into it only when the pixel shader
// reads t2.
#pragma once

#include "display/frame_image.hpp"
#include "display/presenter.hpp"
#include "platform/gpu/graphics_api.hpp"
#include "platform/window_handle.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tinkerloom {

// One corner of the full-window quad: 36 bytes, no gaps.
struct QuadVertex {
    std::array<float, 3> position; // x, y, z in clip space
    std::array<float, 2> texcoord; // u, v; v = 0 is image row 0, the top
    std::array<float, 4> color;    // r, g, b, a
};
static_assert(sizeof(QuadVertex) == 36);

// Drawn as a triangle strip they cover the whole viewport, image row 0 at the top.
inline constexpr std::array<QuadVertex, 4> quadVertices{{
    {{-1.0f, -1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}}, // bottom left, red
    {{-1.0f, 1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},  // top left, green
    {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},  // bottom right, blue
    {{1.0f, 1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},   // top right, white
}};

// Every frame starts from this colour, RGB(119, 146, 116).
inline constexpr std::array<float, 4> clearColor{119.0f / 255.0f, 146.0f / 255.0f, 116.0f / 255.0f,
                                                 1.0f};

// Status of createDeviceResources when a shader was not compiled or not made.
inline constexpr std::int32_t shaderStatusNotMade = 1;

// How many times in all a picture that stays is drawn before a frame without sync that would
// show it again is skipped: a shader that fades through t2 has these presentations to finish.
inline constexpr std::uint32_t steadyPictureDraws = 16;

struct Renderer final : Presenter {
    // The frame is filled (fillImage) and holds the default palette; no device object exists.
    explicit Renderer(platform::GraphicsApi& graphicsApi);
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    platform::GraphicsApi& api;

    // The twenty-one device references, each empty or holding one reference.
    platform::SwapChainRef swapChain;
    platform::DeviceRef device;
    platform::ContextRef context;
    platform::TextureRef backBuffer; // kept for the copies into t2
    platform::RenderTargetRef renderTarget;
    platform::VertexShaderRef vertexShader;
    platform::PixelShaderRef pixelShader;
    platform::BufferRef vertexBuffer;
    platform::InputLayoutRef inputLayout;
    platform::BlendStateRef blendState;
    platform::TextureRef imageTexture;
    platform::ShaderResourceViewRef imageView;
    platform::TextureRef paletteTexture;
    platform::ShaderResourceViewRef paletteView;
    // Two copies of the window as presented, in turns: the newest is read at t2 by the next
    // presentation, and the other holds what the last presentation read there. Made with the
    // back buffer's size; none for a window without area.
    std::array<platform::TextureRef, 2> presentedCopies;
    std::array<platform::ShaderResourceViewRef, 2> presentedCopyViews;
    platform::SamplerStateRef samplerState;
    platform::ShaderCodeRef vertexShaderCode;
    platform::ShaderCodeRef pixelShaderCode;

    FrameImage frame;

    // Why the last creation made no shaders, one line: the compiler's first message, or what
    // kept the compiled code from becoming shaders. Empty when the shaders were made.
    std::string shaderError;

    // What the last presentation showed: the image it transferred and the palette it drew
    // with. The window needs them again whenever it loses its contents (an exposure, a
    // resize), since nothing else keeps them: an X desktop without a compositor does not.
    std::vector<std::uint32_t> shownImage;
    std::array<std::uint32_t, paletteSize> shownPalette{};
    // Which of presentedCopies holds the window as last presented.
    std::size_t newestCopy = 0;
    // Whether the pixel shader reads t2: only then is the window copied at each presentation
    // and a steady picture drawn more than once.
    bool shaderReadsPresentedCopy = false;
    // How many presentations in a row have drawn shownImage through shownPalette, counted up
    // to steadyPictureDraws.
    std::uint32_t steadyDraws = 0;
    // The palette the palette texture holds: the last one transferred.
    std::array<std::uint32_t, paletteSize> transferredPalette{};
    // Whether the window still shows exactly shownImage through transferredPalette: cleared by
    // every upload, creation, release and exposure of the window.
    bool windowShowsFrame = false;

    // Clears, transfers the whole image, draws the quad with the newest copy at t2, copies
    // the window so drawn into the other copy (when the shader reads t2) and presents after
    // `syncInterval` vertical blanks. With objects missing after a failed re-creation it skips
    // what needs them and still clears and presents when render target and swap chain exist.
    // A frame with sync interval 0 that would show what the window shows already (same image,
    // same palette, same device objects, the window not exposed since) is not drawn again:
    // nothing waits on it, and drawing it costs the processor dearly under software
    // rendering. Under a shader that reads t2 it is drawn even so until that picture has been
    // drawn steadyPictureDraws times, since the shader may still be fading what went before.
    void presentFrame(std::uint8_t syncInterval) override;

    // Transfers the 256 palette entries; 0, or the status of the failed map (or of the
    // missing texture) with the previous palette kept.
    std::int32_t uploadPalette() override;
};

// Copies 256 x 192 texels into the renderer's image texture (t0), row y to the
// start of row y of the mapping, whose pitch may exceed a row. The status of the map, and in
// `transferred` whether the texels got there: a mapping without memory takes none.
platform::GpuStatus transferImage(Renderer& renderer, const platform::TextureRef& texture,
                                  const std::uint32_t* texels, bool& transferred);

// The window may have lost what it showed: the next frame is drawn whatever it holds.
void forgetShownFrame(Renderer& renderer);

// The window was exposed or resized: shows the last presented picture again, fitted to the
// window as it is now, without waiting for a blank. The frame image may have changed since
// (the program ran on, or a palette was transferred); what shows is what was presented, with
// t2 as that presentation read it (dark on new device objects), and the palette texture keeps
// the last one transferred for the next frame. Nothing is copied into t2, and nothing happens
// before the first presentation.
void showPresentedFrameAgain(Renderer& renderer);

// Makes every device object for the window and binds it; 0, or the status of the first step
// that failed (shaderStatusNotMade for a shader), leaving what was made until the next release.
std::int32_t createDeviceResources(Renderer& renderer, platform::WindowHandle window);

// Releases every device object in a fixed order and empties all twenty-one references. The
// frame is untouched.
void releaseDeviceResources(Renderer& renderer);

} // namespace tinkerloom
