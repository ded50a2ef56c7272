// The graphics operations the Renderer needs, as one interface with three backends: OpenGL
// through Qt on Linux (opengl/), Direct3D 11 on Windows (d3d11/) and, for tests, a recording
// fake (testing/fake_graphics_api.hpp).
//
// Every operation that makes something returns a status (0 for success) and fills its out
// reference only on success. Operations that set state or draw return nothing; given an
// empty or foreign context they do nothing, and an empty or foreign object to bind unbinds
// the slot. All of it runs on the thread that made the device, the main thread.
//
// The public operations check what every backend would refuse alike, here and only here, and
// hand the rest to the backend's protected `do` operation of the same name: a backend is
// called only with references that are its own (objects to bind may be empty) and with
// descriptions the interface accepts, and says only what it does differently. Every texture a
// backend makes is a GpuTexture (gpu_texture.hpp), whose mapping the interface keeps.
#pragma once

#include "platform/gpu/gpu_descriptions.hpp"
#include "platform/gpu/gpu_ref.hpp"
#include "platform/gpu/gpu_status.hpp"
#include "platform/gpu/gpu_texture.hpp"
#include "platform/window_handle.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tinkerloom::platform {

// Pixel shader texture and sampler slots 0 to 15: what OpenGL 3.3 gives a fragment shader at
// the least. Binding to a slot past them does nothing.
inline constexpr std::uint32_t pixelShaderSlotCount = 16;
// Bit n for texture slot t<n>: every slot.
inline constexpr std::uint32_t everyTextureSlot = (1u << pixelShaderSlotCount) - 1;

class GraphicsApi {
public:
    virtual ~GraphicsApi() = default;

    // --- Device and swap chain -------------------------------------------------------------

    // Makes the device, its immediate context and a swap chain on the window's client area in
    // one call. The swap chain's buffers take the client area's size. gpuNoWindow for no
    // window.
    GpuStatus createDeviceAndSwapChain(WindowHandle window, const SwapChainDescription& description,
                                       SwapChainRef& swapChain, DeviceRef& device,
                                       ContextRef& context);

    // A reference to back buffer 0 of the swap chain.
    GpuStatus getBackBuffer(const SwapChainRef& swapChain, TextureRef& backBuffer);

    // The client rectangle of the window in pixels; false when it cannot be had.
    bool getClientRect(WindowHandle window, ClientRect& rect);

    // Shows the back buffer: 0 at once; 1 or 2 not before the first or second vertical blank
    // after the previous presentation, holding the caller until then.
    GpuStatus present(const SwapChainRef& swapChain, std::uint32_t syncInterval);

    // --- Objects made by the device --------------------------------------------------------

    // gpuUnsupported for a texture other than a back buffer: the layer draws into the window
    // only.
    GpuStatus createRenderTargetView(const DeviceRef& device, const TextureRef& backBuffer,
                                     RenderTargetRef& renderTarget);
    // At least one byte; the initial data, when given, holds the whole buffer.
    GpuStatus createBuffer(const DeviceRef& device, const BufferDescription& description,
                           std::span<const std::byte> initialData, BufferRef& buffer);
    GpuStatus createBlendState(const DeviceRef& device, BlendDescription description,
                               BlendStateRef& blendState);
    // Made without initial data (a copy target starts with zeros); TextureDescription::dimension
    // says 1D or 2D. At least one texel each way, one row for 1D, in a known format; a copy
    // target is 2D.
    GpuStatus createTexture(const DeviceRef& device, const TextureDescription& description,
                            TextureRef& texture);
    // Of a texture the device made (not a back buffer), in its dimension and, unless unknown,
    // its format.
    GpuStatus createShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                       const ShaderResourceViewDescription& description,
                                       ShaderResourceViewRef& view);
    GpuStatus createSamplerState(const DeviceRef& device, SamplerDescription description,
                                 SamplerStateRef& sampler);
    // From compiled code and its length, as shaderCode() gives them; never empty.
    GpuStatus createVertexShader(const DeviceRef& device, std::span<const std::byte> code,
                                 VertexShaderRef& shader);
    GpuStatus createPixelShader(const DeviceRef& device, std::span<const std::byte> code,
                                PixelShaderRef& shader);
    // Matches the elements by semantic name and index to the inputs of the vertex shader code.
    // Every element has a semantic name.
    GpuStatus createInputLayout(const DeviceRef& device, std::span<const VertexElement> elements,
                                std::span<const std::byte> vertexShaderCode,
                                InputLayoutRef& layout);

    // --- The shader compiler ---------------------------------------------------------------

    // Compiles one entry point of an HLSL file (shader model 4 syntax) with the macros as
    // definitions. On success fills `code`; on failure leaves it alone and puts the
    // compiler's first message, one line, into `firstError`.
    GpuStatus compileShaderFromFile(const std::filesystem::path& file,
                                    std::span<const ShaderMacro> macros,
                                    std::string_view entryPoint, std::string_view profile,
                                    ShaderCodeRef& code, std::string& firstError);
    // The compiled code and its length; empty for an empty or foreign reference.
    std::span<const std::byte> shaderCode(const ShaderCodeRef& code);
    // The texture slots the compiled code reads, bit n for t<n>: those the compiler found it
    // sampling (a texture declared and never read is not among them, where the compiler
    // drops it), or everyTextureSlot when the backend cannot tell. 0 for an empty or foreign
    // reference.
    std::uint32_t texturesReadBy(const ShaderCodeRef& code);

    // --- State of the immediate context; it stays bound until the objects are released ----

    void setRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget);
    void setViewport(const ContextRef& context, const Viewport& viewport);
    void setBlendState(const ContextRef& context, const BlendStateRef& blendState);
    // Slots below pixelShaderSlotCount.
    void setPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                const ShaderResourceViewRef& view);
    void setPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                               const SamplerStateRef& sampler);
    void setVertexShader(const ContextRef& context, const VertexShaderRef& shader);
    void setPixelShader(const ContextRef& context, const PixelShaderRef& shader);
    void setInputLayout(const ContextRef& context, const InputLayoutRef& layout);
    // Slot 0 only, the one the layer's vertex elements read.
    void setVertexBuffer(const ContextRef& context, std::uint32_t slot, const BufferRef& buffer,
                         std::uint32_t stride, std::uint32_t offset);
    void setPrimitiveTopology(const ContextRef& context, PrimitiveTopology topology);

    // --- Work on the immediate context -----------------------------------------------------

    // Maps the whole texture for writing; the earlier contents are discarded. What is written
    // is in force after unmap and seen by the following draw. gpuNotMappable for a back
    // buffer or a copy target, gpuAlreadyMapped before the unmap of the previous mapping.
    GpuStatus mapDiscard(const ContextRef& context, const TextureRef& texture,
                         MappedTexture& mapping);
    // Nothing for a texture that is not mapped.
    void unmap(const ContextRef& context, const TextureRef& texture);
    void clearRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget,
                           const std::array<float, 4>& colour);
    // Draws with the state bound on the context.
    void draw(const ContextRef& context, std::uint32_t vertexCount, std::uint32_t startVertex);
    // Copies what the back buffer holds now (drawn, not yet presented) into `texture`, a 2D
    // copy target of the back buffer's size and format, texel for pixel: texel (x, y) holds
    // the pixel a pixel shader finds at SV_POSITION (x + 0.5, y + 0.5), so that a shader reads
    // its own pixel's at SV_POSITION.xy / size. (SV_POSITION counts rows from the top under
    // Direct3D and from the bottom under OpenGL; this lines up with both.) The alpha channel
    // is not alike everywhere (a window without one reads 1). gpuInvalidArgument for anything
    // else, or a texture still mapped.
    GpuStatus copyBackBuffer(const ContextRef& context, const TextureRef& backBuffer,
                             const TextureRef& texture);

protected:
    // Whether the object is one of this backend's, which its operations can use.
    virtual bool owns(const GpuObject& object) const = 0;

    // The operations above, once their arguments have passed the checks every backend shares.
    virtual GpuStatus doCreateDeviceAndSwapChain(WindowHandle window,
                                                 const SwapChainDescription& description,
                                                 SwapChainRef& swapChain, DeviceRef& device,
                                                 ContextRef& context) = 0;
    virtual GpuStatus doGetBackBuffer(const SwapChainRef& swapChain, TextureRef& backBuffer) = 0;
    virtual bool doGetClientRect(WindowHandle window, ClientRect& rect) = 0;
    virtual GpuStatus doPresent(const SwapChainRef& swapChain, std::uint32_t syncInterval) = 0;

    virtual GpuStatus doCreateRenderTargetView(const DeviceRef& device,
                                               const TextureRef& backBuffer,
                                               RenderTargetRef& renderTarget) = 0;
    virtual GpuStatus doCreateBuffer(const DeviceRef& device, const BufferDescription& description,
                                     std::span<const std::byte> initialData, BufferRef& buffer) = 0;
    virtual GpuStatus doCreateBlendState(const DeviceRef& device, BlendDescription description,
                                         BlendStateRef& blendState) = 0;
    virtual GpuStatus doCreateTexture(const DeviceRef& device,
                                      const TextureDescription& description,
                                      TextureRef& texture) = 0;
    virtual GpuStatus doCreateShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                                 const ShaderResourceViewDescription& description,
                                                 ShaderResourceViewRef& view) = 0;
    virtual GpuStatus doCreateSamplerState(const DeviceRef& device, SamplerDescription description,
                                           SamplerStateRef& sampler) = 0;
    virtual GpuStatus doCreateVertexShader(const DeviceRef& device, std::span<const std::byte> code,
                                           VertexShaderRef& shader) = 0;
    virtual GpuStatus doCreatePixelShader(const DeviceRef& device, std::span<const std::byte> code,
                                          PixelShaderRef& shader) = 0;
    virtual GpuStatus doCreateInputLayout(const DeviceRef& device,
                                          std::span<const VertexElement> elements,
                                          std::span<const std::byte> vertexShaderCode,
                                          InputLayoutRef& layout) = 0;

    virtual GpuStatus doCompileShaderFromFile(const std::filesystem::path& file,
                                              std::span<const ShaderMacro> macros,
                                              std::string_view entryPoint, std::string_view profile,
                                              ShaderCodeRef& code, std::string& firstError) = 0;
    virtual std::span<const std::byte> doShaderCode(const ShaderCodeRef& code) = 0;
    virtual std::uint32_t doTexturesReadBy(const ShaderCodeRef& code) = 0;

    virtual void doSetRenderTarget(const ContextRef& context,
                                   const RenderTargetRef& renderTarget) = 0;
    virtual void doSetViewport(const ContextRef& context, const Viewport& viewport) = 0;
    virtual void doSetBlendState(const ContextRef& context, const BlendStateRef& blendState) = 0;
    virtual void doSetPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                          const ShaderResourceViewRef& view) = 0;
    virtual void doSetPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                                         const SamplerStateRef& sampler) = 0;
    virtual void doSetVertexShader(const ContextRef& context, const VertexShaderRef& shader) = 0;
    virtual void doSetPixelShader(const ContextRef& context, const PixelShaderRef& shader) = 0;
    virtual void doSetInputLayout(const ContextRef& context, const InputLayoutRef& layout) = 0;
    virtual void doSetVertexBuffer(const ContextRef& context, const BufferRef& buffer,
                                   std::uint32_t stride, std::uint32_t offset) = 0;
    virtual void doSetPrimitiveTopology(const ContextRef& context, PrimitiveTopology topology) = 0;

    virtual GpuStatus doMapDiscard(const ContextRef& context, const TextureRef& texture,
                                   MappedTexture& mapping) = 0;
    virtual void doUnmap(const ContextRef& context, const TextureRef& texture) = 0;
    virtual void doClearRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget,
                                     const std::array<float, 4>& colour) = 0;
    virtual void doDraw(const ContextRef& context, std::uint32_t vertexCount,
                        std::uint32_t startVertex) = 0;
    virtual GpuStatus doCopyBackBuffer(const ContextRef& context, const TextureRef& backBuffer,
                                       const TextureRef& texture) = 0;

private:
    // A reference that is not empty and holds one of this backend's objects.
    template <class Kind>
    bool usable(const GpuRef<Kind>& ref) const {
        return ref && owns(*ref.get());
    }
    // The texture behind a reference the interface has found usable.
    static GpuTexture& textureOf(const TextureRef& texture) {
        return dynamic_cast<GpuTexture&>(*texture.get());
    }
    // The object to bind as the backend receives it: itself, or an empty reference for a
    // foreign one, which unbinds as an empty one does.
    template <class Kind>
    const GpuRef<Kind>& toBind(const GpuRef<Kind>& ref) const {
        static const GpuRef<Kind> none;
        return usable(ref) ? ref : none;
    }
};

} // namespace tinkerloom::platform
