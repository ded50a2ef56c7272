// The Windows graphics backend: Direct3D 11 and DXGI on the window's client area, shaders
// compiled by the system's HLSL compiler (d3dcompiler_47). WindowHandle::native is an HWND.
//
// The methods live in one file per concern: d3d11_device.cpp (device, swap chain and
// presentation), d3d11_resources.cpp (buffers, textures, views, states, mapping),
// d3d11_shaders.cpp (compiling and making shaders) and d3d11_context.cpp (state of the
// immediate context and drawing).
#pragma once

#include "platform/gpu/graphics_api.hpp"

namespace tinkerloom::platform {

class Direct3d11GraphicsApi final : public GraphicsApi {
public:
    Direct3d11GraphicsApi() = default;
    // Gives back the finer system timer that the first swap chain asked for.
    ~Direct3d11GraphicsApi() override;

    // It holds a system-wide setting that only it gives back.
    Direct3d11GraphicsApi(const Direct3d11GraphicsApi&) = delete;
    Direct3d11GraphicsApi& operator=(const Direct3d11GraphicsApi&) = delete;

protected:
    bool owns(const GpuObject& object) const override;

    // --- Device and swap chain -------------------------------------------------------------

    GpuStatus doCreateDeviceAndSwapChain(WindowHandle window,
                                         const SwapChainDescription& description,
                                         SwapChainRef& swapChain, DeviceRef& device,
                                         ContextRef& context) override;
    GpuStatus doGetBackBuffer(const SwapChainRef& swapChain, TextureRef& backBuffer) override;
    bool doGetClientRect(WindowHandle window, ClientRect& rect) override;
    GpuStatus doPresent(const SwapChainRef& swapChain, std::uint32_t syncInterval) override;

    // --- Objects made by the device --------------------------------------------------------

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

    // --- The shader compiler ---------------------------------------------------------------

    GpuStatus doCompileShaderFromFile(const std::filesystem::path& file,
                                      std::span<const ShaderMacro> macros,
                                      std::string_view entryPoint, std::string_view profile,
                                      ShaderCodeRef& code, std::string& firstError) override;
    std::span<const std::byte> doShaderCode(const ShaderCodeRef& code) override;
    std::uint32_t doTexturesReadBy(const ShaderCodeRef& code) override;

    // --- State of the immediate context ----------------------------------------------------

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

    // --- Work on the immediate context -----------------------------------------------------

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
    // The pacing sleeps to a vertical blank; the system's default timer granularity (up to
    // 15.6 ms) would miss most of them.
    void preciseSleeps();

    bool timerPeriodSet_ = false;
};

} // namespace tinkerloom::platform
