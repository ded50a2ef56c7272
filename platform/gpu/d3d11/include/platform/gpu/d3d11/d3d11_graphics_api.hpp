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

    // --- Device and swap chain -------------------------------------------------------------

    GpuStatus createDeviceAndSwapChain(WindowHandle window, const SwapChainDescription& description,
                                       SwapChainRef& swapChain, DeviceRef& device,
                                       ContextRef& context) override;
    GpuStatus getBackBuffer(const SwapChainRef& swapChain, TextureRef& backBuffer) override;
    bool getClientRect(WindowHandle window, ClientRect& rect) override;
    GpuStatus present(const SwapChainRef& swapChain, std::uint32_t syncInterval) override;

    // --- Objects made by the device --------------------------------------------------------

    GpuStatus createRenderTargetView(const DeviceRef& device, const TextureRef& backBuffer,
                                     RenderTargetRef& renderTarget) override;
    GpuStatus createBuffer(const DeviceRef& device, const BufferDescription& description,
                           std::span<const std::byte> initialData, BufferRef& buffer) override;
    GpuStatus createBlendState(const DeviceRef& device, BlendDescription description,
                               BlendStateRef& blendState) override;
    GpuStatus createTexture(const DeviceRef& device, const TextureDescription& description,
                            TextureRef& texture) override;
    GpuStatus createShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                       const ShaderResourceViewDescription& description,
                                       ShaderResourceViewRef& view) override;
    GpuStatus createSamplerState(const DeviceRef& device, SamplerDescription description,
                                 SamplerStateRef& sampler) override;
    GpuStatus createVertexShader(const DeviceRef& device, std::span<const std::byte> code,
                                 VertexShaderRef& shader) override;
    GpuStatus createPixelShader(const DeviceRef& device, std::span<const std::byte> code,
                                PixelShaderRef& shader) override;
    GpuStatus createInputLayout(const DeviceRef& device, std::span<const VertexElement> elements,
                                std::span<const std::byte> vertexShaderCode,
                                InputLayoutRef& layout) override;

    // --- The shader compiler ---------------------------------------------------------------

    GpuStatus compileShaderFromFile(const std::filesystem::path& file,
                                    std::span<const ShaderMacro> macros,
                                    std::string_view entryPoint, std::string_view profile,
                                    ShaderCodeRef& code, std::string& firstError) override;
    std::span<const std::byte> shaderCode(const ShaderCodeRef& code) override;

    // --- State of the immediate context ----------------------------------------------------

    void setRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget) override;
    void setViewport(const ContextRef& context, const Viewport& viewport) override;
    void setBlendState(const ContextRef& context, const BlendStateRef& blendState) override;
    void setPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                const ShaderResourceViewRef& view) override;
    void setPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                               const SamplerStateRef& sampler) override;
    void setVertexShader(const ContextRef& context, const VertexShaderRef& shader) override;
    void setPixelShader(const ContextRef& context, const PixelShaderRef& shader) override;
    void setInputLayout(const ContextRef& context, const InputLayoutRef& layout) override;
    void setVertexBuffer(const ContextRef& context, std::uint32_t slot, const BufferRef& buffer,
                         std::uint32_t stride, std::uint32_t offset) override;
    void setPrimitiveTopology(const ContextRef& context, PrimitiveTopology topology) override;

    // --- Work on the immediate context -----------------------------------------------------

    GpuStatus mapDiscard(const ContextRef& context, const TextureRef& texture,
                         MappedTexture& mapping) override;
    void unmap(const ContextRef& context, const TextureRef& texture) override;
    void clearRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget,
                           const std::array<float, 4>& colour) override;
    void draw(const ContextRef& context, std::uint32_t vertexCount,
              std::uint32_t startVertex) override;

private:
    // The pacing sleeps to a vertical blank; the system's default timer granularity (up to
    // 15.6 ms) would miss most of them.
    void preciseSleeps();

    bool timerPeriodSet_ = false;
};

} // namespace tinkerloom::platform
