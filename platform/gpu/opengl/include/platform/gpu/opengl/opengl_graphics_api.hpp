// The real graphics backend on Linux: OpenGL 3.3 core or later on a context that Qt makes for
// the window's OpenGL surface. Needs a QGuiApplication (or QApplication) on the calling thread.
#pragma once

#include "platform/gpu/graphics_api.hpp"
#include "platform/gpu/present_pacing.hpp"

class QSurfaceFormat;

namespace tinkerloom::platform {

// The surface format that windows handed to the backend should be given before they are
// created (QWindow::setFormat): OpenGL 3.3 core, eight bits for red, green and blue, no alpha
// or depth buffer, double-buffered, and a swap interval of 0 so that the layer decides about
// vertical blanks. A window with another format works too; this one avoids surprises.
QSurfaceFormat openGlSurfaceFormat();

// The clock that present() reads and waits on.
class PresentClock {
public:
    virtual ~PresentClock() = default;
    virtual PresentPacer::Clock::time_point now() = 0;
    virtual void sleepUntil(PresentPacer::Clock::time_point time) = 0;
};

struct OpenGlOptions {
    // Whether present() holds its caller as the modelled presentation queue says. Off leaves
    // sync intervals to the driver alone, and the model counts nothing meanwhile; only
    // measurements turn it off.
    bool ownPacing = true;
    // The clock present() reads and waits on, which must outlive the backend; null for the
    // steady clock. Tests put a made-up one in.
    PresentClock* clock = nullptr;
};

class OpenGlGraphicsApi final : public GraphicsApi {
public:
    explicit OpenGlGraphicsApi(OpenGlOptions options = {});

    // Measurements compare the layer's pacing with the driver's alone within one run.
    void setOwnPacing(bool enabled) { options_.ownPacing = enabled; }

protected:
    bool owns(const GpuObject& object) const override;

    GpuStatus doCreateDeviceAndSwapChain(WindowHandle window,
                                         const SwapChainDescription& description,
                                         SwapChainRef& swapChain, DeviceRef& device,
                                         ContextRef& context) override;
    GpuStatus doGetBackBuffer(const SwapChainRef& swapChain, TextureRef& backBuffer) override;
    bool doGetClientRect(WindowHandle window, ClientRect& rect) override;
    GpuStatus doPresent(const SwapChainRef& swapChain, std::uint32_t syncInterval) override;

    GpuStatus doCreateRenderTargetView(const DeviceRef& device, const TextureRef& backBuffer,
                                       RenderTargetRef& renderTarget) override;
    GpuStatus doCreateBuffer(const DeviceRef& device, const BufferDescription& description,
                             std::span<const std::byte> initialData, BufferRef& buffer) override;
    GpuStatus doCreateBlendState(const DeviceRef& device, BlendDescription description,
                                 BlendStateRef& blendState) override;
    GpuStatus doCreateTexture(const DeviceRef& device, const TextureDescription& description,
                              TextureRef& texture) override;
    GpuStatus doCreateShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                         const ShaderResourceViewDescription& description,
                                         ShaderResourceViewRef& view) override;
    GpuStatus doCreateSamplerState(const DeviceRef& device, SamplerDescription description,
                                   SamplerStateRef& sampler) override;
    GpuStatus doCreateVertexShader(const DeviceRef& device, std::span<const std::byte> code,
                                   VertexShaderRef& shader) override;
    GpuStatus doCreatePixelShader(const DeviceRef& device, std::span<const std::byte> code,
                                  PixelShaderRef& shader) override;
    GpuStatus doCreateInputLayout(const DeviceRef& device, std::span<const VertexElement> elements,
                                  std::span<const std::byte> vertexShaderCode,
                                  InputLayoutRef& layout) override;

    GpuStatus doCompileShaderFromFile(const std::filesystem::path& file,
                                      std::span<const ShaderMacro> macros,
                                      std::string_view entryPoint, std::string_view profile,
                                      ShaderCodeRef& code, std::string& firstError) override;
    std::span<const std::byte> doShaderCode(const ShaderCodeRef& code) override;
    std::uint32_t doTexturesReadBy(const ShaderCodeRef& code) override;

    void doSetRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget) override;
    void doSetViewport(const ContextRef& context, const Viewport& viewport) override;
    void doSetBlendState(const ContextRef& context, const BlendStateRef& blendState) override;
    void doSetPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                  const ShaderResourceViewRef& view) override;
    void doSetPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                                 const SamplerStateRef& sampler) override;
    void doSetVertexShader(const ContextRef& context, const VertexShaderRef& shader) override;
    void doSetPixelShader(const ContextRef& context, const PixelShaderRef& shader) override;
    void doSetInputLayout(const ContextRef& context, const InputLayoutRef& layout) override;
    void doSetVertexBuffer(const ContextRef& context, const BufferRef& buffer, std::uint32_t stride,
                           std::uint32_t offset) override;
    void doSetPrimitiveTopology(const ContextRef& context, PrimitiveTopology topology) override;

    GpuStatus doMapDiscard(const ContextRef& context, const TextureRef& texture,
                           MappedTexture& mapping) override;
    void doUnmap(const ContextRef& context, const TextureRef& texture) override;
    void doClearRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget,
                             const std::array<float, 4>& colour) override;
    void doDraw(const ContextRef& context, std::uint32_t vertexCount,
                std::uint32_t startVertex) override;
    GpuStatus doCopyBackBuffer(const ContextRef& context, const TextureRef& backBuffer,
                               const TextureRef& texture) override;

private:
    OpenGlOptions options_;
};

} // namespace tinkerloom::platform
