// The graphics operations the Renderer needs, as one interface with three backends: OpenGL
// through Qt on Linux (opengl/), Direct3D 11 on Windows (d3d11/) and, for tests, a recording
// fake (testing/fake_graphics_api.hpp).
//
// Every operation that makes something returns a status (0 for success) and fills its out
// reference only on success. Operations that set state or draw return nothing; given an
// empty or foreign reference they do nothing. All of it runs on the thread that made the
// device, the main thread.
#pragma once

#include "platform/gpu/gpu_descriptions.hpp"
#include "platform/gpu/gpu_ref.hpp"
#include "platform/gpu/gpu_status.hpp"
#include "platform/window_handle.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tinkerloom::platform {

class GraphicsApi {
public:
    virtual ~GraphicsApi() = default;

    // --- Device and swap chain -------------------------------------------------------------

    // Makes the device, its immediate context and a swap chain on the window's client area in
    // one call. The swap chain's buffers take the client area's size.
    virtual GpuStatus createDeviceAndSwapChain(WindowHandle window,
                                               const SwapChainDescription& description,
                                               SwapChainRef& swapChain, DeviceRef& device,
                                               ContextRef& context) = 0;

    // A reference to back buffer 0 of the swap chain.
    virtual GpuStatus getBackBuffer(const SwapChainRef& swapChain, TextureRef& backBuffer) = 0;

    // The client rectangle of the window in pixels; false when it cannot be had.
    virtual bool getClientRect(WindowHandle window, ClientRect& rect) = 0;

    // Shows the back buffer: 0 at once; 1 or 2 not before the first or second vertical blank
    // after the previous presentation, holding the caller until then.
    virtual GpuStatus present(const SwapChainRef& swapChain, std::uint32_t syncInterval) = 0;

    // --- Objects made by the device --------------------------------------------------------

    virtual GpuStatus createRenderTargetView(const DeviceRef& device, const TextureRef& backBuffer,
                                             RenderTargetRef& renderTarget) = 0;
    virtual GpuStatus createBuffer(const DeviceRef& device, const BufferDescription& description,
                                   std::span<const std::byte> initialData, BufferRef& buffer) = 0;
    virtual GpuStatus createBlendState(const DeviceRef& device, BlendDescription description,
                                       BlendStateRef& blendState) = 0;
    // Made without initial data; TextureDescription::dimension says 1D or 2D.
    virtual GpuStatus createTexture(const DeviceRef& device, const TextureDescription& description,
                                    TextureRef& texture) = 0;
    virtual GpuStatus createShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                               const ShaderResourceViewDescription& description,
                                               ShaderResourceViewRef& view) = 0;
    virtual GpuStatus createSamplerState(const DeviceRef& device, SamplerDescription description,
                                         SamplerStateRef& sampler) = 0;
    // From compiled code and its length, as shaderCode() gives them.
    virtual GpuStatus createVertexShader(const DeviceRef& device, std::span<const std::byte> code,
                                         VertexShaderRef& shader) = 0;
    virtual GpuStatus createPixelShader(const DeviceRef& device, std::span<const std::byte> code,
                                        PixelShaderRef& shader) = 0;
    // Matches the elements by semantic name and index to the inputs of the vertex shader code.
    virtual GpuStatus createInputLayout(const DeviceRef& device,
                                        std::span<const VertexElement> elements,
                                        std::span<const std::byte> vertexShaderCode,
                                        InputLayoutRef& layout) = 0;

    // --- The shader compiler ---------------------------------------------------------------

    // Compiles one entry point of an HLSL file (shader model 4 syntax) with the macros as
    // definitions. On success fills `code`; on failure leaves it alone and puts the
    // compiler's first message, one line, into `firstError`.
    virtual GpuStatus compileShaderFromFile(const std::filesystem::path& file,
                                            std::span<const ShaderMacro> macros,
                                            std::string_view entryPoint, std::string_view profile,
                                            ShaderCodeRef& code, std::string& firstError) = 0;
    // The compiled code and its length; empty for an empty reference.
    virtual std::span<const std::byte> shaderCode(const ShaderCodeRef& code) = 0;

    // --- State of the immediate context; it stays bound until the objects are released ----

    virtual void setRenderTarget(const ContextRef& context,
                                 const RenderTargetRef& renderTarget) = 0;
    virtual void setViewport(const ContextRef& context, const Viewport& viewport) = 0;
    virtual void setBlendState(const ContextRef& context, const BlendStateRef& blendState) = 0;
    virtual void setPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                        const ShaderResourceViewRef& view) = 0;
    virtual void setPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                                       const SamplerStateRef& sampler) = 0;
    virtual void setVertexShader(const ContextRef& context, const VertexShaderRef& shader) = 0;
    virtual void setPixelShader(const ContextRef& context, const PixelShaderRef& shader) = 0;
    virtual void setInputLayout(const ContextRef& context, const InputLayoutRef& layout) = 0;
    virtual void setVertexBuffer(const ContextRef& context, std::uint32_t slot,
                                 const BufferRef& buffer, std::uint32_t stride,
                                 std::uint32_t offset) = 0;
    virtual void setPrimitiveTopology(const ContextRef& context, PrimitiveTopology topology) = 0;

    // --- Work on the immediate context -----------------------------------------------------

    // Maps the whole texture for writing; the earlier contents are discarded. What is written
    // is in force after unmap and seen by the following draw.
    virtual GpuStatus mapDiscard(const ContextRef& context, const TextureRef& texture,
                                 MappedTexture& mapping) = 0;
    virtual void unmap(const ContextRef& context, const TextureRef& texture) = 0;
    virtual void clearRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget,
                                   const std::array<float, 4>& colour) = 0;
    // Draws with the state bound on the context.
    virtual void draw(const ContextRef& context, std::uint32_t vertexCount,
                      std::uint32_t startVertex) = 0;
};

} // namespace tinkerloom::platform
