// The checks every backend shares, made once before the backend is called.
#include "platform/gpu/graphics_api.hpp"

#include <algorithm>

namespace tinkerloom::platform {

namespace {

// Screens the arguments of each graphics operation that has a rule common to all backends, then
// forwards the call to the backend's virtual `do` counterpart. Operations that create or fetch
// something answer a refusal with a status before the backend runs, so their out references stay
// untouched; those that set state or draw just return. usable() is the common test, and toBind()
// turns a foreign object into an empty one. The only state changed here is GpuTexture::mapped:
// mapDiscard sets it, unmap clears it, and a second mapDiscard or copyBackBuffer is refused while
// it is set.
bool describesATexture(const TextureDescription& description) {
    // Sizes are unsigned, so only zero is excluded; no upper limit is tested. A oneD texture of
    // 256 x 1 in a known format passes, 256 x 2 fails, and 256 x 1 with copyTarget fails unless it
    // is twoD.
    return description.width > 0 && description.height > 0 &&
           (description.dimension == TextureDimension::twoD ||
            (description.height == 1 && !description.copyTarget)) &&
           bytesPerTexel(description.format) > 0;
}

} // namespace

GpuStatus GraphicsApi::createDeviceAndSwapChain(WindowHandle window,
                                                const SwapChainDescription& description,
                                                SwapChainRef& swapChain, DeviceRef& device,
                                                ContextRef& context) {
    // Only the handle is tested; the swap chain's format and buffer count go to the backend
    // unchecked.
    if (!window) {
        return gpuNoWindow;
    }
    return doCreateDeviceAndSwapChain(window, description, swapChain, device, context);
}

GpuStatus GraphicsApi::getBackBuffer(const SwapChainRef& swapChain, TextureRef& backBuffer) {
    // An empty and a foreign reference give the same status, so the caller cannot tell them apart.
    if (!usable(swapChain)) {
        return gpuInvalidArgument;
    }
    return doGetBackBuffer(swapChain, backBuffer);
}

bool GraphicsApi::getClientRect(WindowHandle window, ClientRect& rect) {
    // The short circuit leaves `rect` as the caller had it when there is no window.
    return window && doGetClientRect(window, rect);
}

GpuStatus GraphicsApi::present(const SwapChainRef& swapChain, std::uint32_t syncInterval) {
    if (!usable(swapChain)) {
        return gpuInvalidArgument;
    }
    // The status goes up unchanged. gpuOccluded (2) is positive and not a failure, so a caller
    // looking for failures must test for negative values, not for anything but gpuOk.
    return doPresent(swapChain, syncInterval);
}

GpuStatus GraphicsApi::createRenderTargetView(const DeviceRef& device, const TextureRef& backBuffer,
                                              RenderTargetRef& renderTarget) {
    if (!usable(device) || !usable(backBuffer)) {
        return gpuInvalidArgument;
    }
    // Must follow the usable() tests: textureOf dereferences the pointer, and its dynamic_cast
    // throws on an object that is not a GpuTexture.
    if (!textureOf(backBuffer).backBuffer) {
        return gpuUnsupported;
    }
    return doCreateRenderTargetView(device, backBuffer, renderTarget);
}

GpuStatus GraphicsApi::createBuffer(const DeviceRef& device, const BufferDescription& description,
                                    std::span<const std::byte> initialData, BufferRef& buffer) {
    // An empty span means no initial data, not too little of it. For a byteWidth of 64, no data,
    // 64 bytes or 80 bytes pass, while 48 bytes are refused, so a backend can read byteWidth bytes
    // from any data it gets.
    if (!usable(device) || description.byteWidth == 0 ||
        (!initialData.empty() && initialData.size() < description.byteWidth)) {
        return gpuInvalidArgument;
    }
    return doCreateBuffer(device, description, initialData, buffer);
}

GpuStatus GraphicsApi::createBlendState(const DeviceRef& device, BlendDescription description,
                                        BlendStateRef& blendState) {
    // The description is a plain enumerator, so the device is all there is to check; the backend
    // turns the name into actual blend settings.
    if (!usable(device)) {
        return gpuInvalidArgument;
    }
    return doCreateBlendState(device, description, blendState);
}

GpuStatus GraphicsApi::createTexture(const DeviceRef& device, const TextureDescription& description,
                                     TextureRef& texture) {
    if (!usable(device) || !describesATexture(description)) {
        return gpuInvalidArgument;
    }
    return doCreateTexture(device, description, texture);
}

GpuStatus GraphicsApi::createShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                                const ShaderResourceViewDescription& description,
                                                ShaderResourceViewRef& view) {
    if (!usable(device) || !usable(texture)) {
        return gpuInvalidArgument;
    }
    const GpuTexture& viewed = textureOf(texture);
    // An unknown format stands for the texture's own, but the dimension has no such value and
    // defaults to twoD, so a view of a oneD texture must name its dimension.
    if (viewed.backBuffer || description.dimension != viewed.description.dimension ||
        (description.format != PixelFormat::unknown &&
         description.format != viewed.description.format)) {
        return gpuInvalidArgument;
    }
    return doCreateShaderResourceView(device, texture, description, view);
}

GpuStatus GraphicsApi::createSamplerState(const DeviceRef& device, SamplerDescription description,
                                          SamplerStateRef& sampler) {
    if (!usable(device)) {
        return gpuInvalidArgument;
    }
    return doCreateSamplerState(device, description, sampler);
}

GpuStatus GraphicsApi::createVertexShader(const DeviceRef& device, std::span<const std::byte> code,
                                          VertexShaderRef& shader) {
    // shaderCode() gives an empty span for an empty or foreign reference, so the result of a
    // failed compile handed on to here ends as gpuInvalidArgument.
    if (!usable(device) || code.empty()) {
        return gpuInvalidArgument;
    }
    return doCreateVertexShader(device, code, shader);
}

GpuStatus GraphicsApi::createPixelShader(const DeviceRef& device, std::span<const std::byte> code,
                                         PixelShaderRef& shader) {
    if (!usable(device) || code.empty()) {
        return gpuInvalidArgument;
    }
    return doCreatePixelShader(device, code, shader);
}

GpuStatus GraphicsApi::createInputLayout(const DeviceRef& device,
                                         std::span<const VertexElement> elements,
                                         std::span<const std::byte> vertexShaderCode,
                                         InputLayoutRef& layout) {
    // none_of is true for an empty range, so a list without elements passes. Semantic indices and
    // repeated names are not looked at.
    const bool everyElementNamed =
        std::none_of(elements.begin(), elements.end(),
                     [](const VertexElement& element) { return element.semanticName.empty(); });
    if (!usable(device) || vertexShaderCode.empty() || !everyElementNamed) {
        return gpuInvalidArgument;
    }
    return doCreateInputLayout(device, elements, vertexShaderCode, layout);
}

GpuStatus GraphicsApi::compileShaderFromFile(const std::filesystem::path& file,
                                             std::span<const ShaderMacro> macros,
                                             std::string_view entryPoint, std::string_view profile,
                                             ShaderCodeRef& code, std::string& firstError) {
    // Nothing is checked, because no argument is an existing object of a backend: `code` is only
    // filled. An empty path or entry point reaches the backend as it is.
    return doCompileShaderFromFile(file, macros, entryPoint, profile, code, firstError);
}

std::span<const std::byte> GraphicsApi::shaderCode(const ShaderCodeRef& code) {
    if (!usable(code)) {
        return {};
    }
    return doShaderCode(code);
}

std::uint32_t GraphicsApi::texturesReadBy(const ShaderCodeRef& code) {
    if (!usable(code)) {
        return 0;
    }
    // The mask is 0xFFFF and drops bits for slots that setPixelShaderResource would ignore:
    // 0x10005 becomes 0x5, slots 0 and 2.
    return doTexturesReadBy(code) & everyTextureSlot;
}

void GraphicsApi::setRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget) {
    // An unusable context stops the call, but an unusable render target does not: toBind passes an
    // empty reference on, which unbinds the previous target. The other setters that bind objects
    // work alike.
    if (usable(context)) {
        doSetRenderTarget(context, toBind(renderTarget));
    }
}

void GraphicsApi::setViewport(const ContextRef& context, const Viewport& viewport) {
    if (usable(context)) {
        doSetViewport(context, viewport);
    }
}

void GraphicsApi::setBlendState(const ContextRef& context, const BlendStateRef& blendState) {
    if (usable(context)) {
        doSetBlendState(context, toBind(blendState));
    }
}

void GraphicsApi::setPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                         const ShaderResourceViewRef& view) {
    // Slot 15 is the last accepted. The limit also holds for unbinding, so the backend never gets
    // a slot number of 16 or more.
    if (usable(context) && slot < pixelShaderSlotCount) {
        doSetPixelShaderResource(context, slot, toBind(view));
    }
}

void GraphicsApi::setPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                                        const SamplerStateRef& sampler) {
    if (usable(context) && slot < pixelShaderSlotCount) {
        doSetPixelShaderSampler(context, slot, toBind(sampler));
    }
}

void GraphicsApi::setVertexShader(const ContextRef& context, const VertexShaderRef& shader) {
    if (usable(context)) {
        doSetVertexShader(context, toBind(shader));
    }
}

void GraphicsApi::setPixelShader(const ContextRef& context, const PixelShaderRef& shader) {
    if (usable(context)) {
        doSetPixelShader(context, toBind(shader));
    }
}

void GraphicsApi::setInputLayout(const ContextRef& context, const InputLayoutRef& layout) {
    if (usable(context)) {
        doSetInputLayout(context, toBind(layout));
    }
}

void GraphicsApi::setVertexBuffer(const ContextRef& context, std::uint32_t slot,
                                  const BufferRef& buffer, std::uint32_t stride,
                                  std::uint32_t offset) {
    // The slot is not passed on, as doSetVertexBuffer has no parameter for it; without this test a
    // buffer meant for slot 1 would replace the one in slot 0.
    if (usable(context) && slot == 0) {
        doSetVertexBuffer(context, toBind(buffer), stride, offset);
    }
}

void GraphicsApi::setPrimitiveTopology(const ContextRef& context, PrimitiveTopology topology) {
    if (usable(context)) {
        doSetPrimitiveTopology(context, topology);
    }
}

GpuStatus GraphicsApi::mapDiscard(const ContextRef& context, const TextureRef& texture,
                                  MappedTexture& mapping) {
    if (!usable(context) || !usable(texture)) {
        return gpuInvalidArgument;
    }
    GpuTexture& mapped = textureOf(texture);
    if (mapped.backBuffer || mapped.description.copyTarget) {
        return gpuNotMappable;
    }
    // Refused before the backend is called, so the open mapping and the caller's `mapping` stay as
    // they were.
    if (mapped.mapped) {
        return gpuAlreadyMapped;
    }
    const GpuStatus status = doMapDiscard(context, texture, mapping);
    // Only gpuOk marks the texture as mapped. After any other status the flag stays false, so
    // unmap does nothing and mapDiscard may be tried again.
    mapped.mapped = status == gpuOk;
    return status;
}

void GraphicsApi::unmap(const ContextRef& context, const TextureRef& texture) {
    // The flag is read last, once both references are known to be usable. A second unmap in a row
    // stops here.
    if (!usable(context) || !usable(texture) || !textureOf(texture).mapped) {
        return;
    }
    // Cleared before the call, so the backend finds the flag false in doUnmap, as it does in
    // doMapDiscard; it cannot use the flag to tell whether a mapping is open.
    textureOf(texture).mapped = false;
    doUnmap(context, texture);
}

void GraphicsApi::clearRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget,
                                    const std::array<float, 4>& colour) {
    // An unusable target drops the call instead of going through toBind, since there is nothing to
    // unbind here.
    if (usable(context) && usable(renderTarget)) {
        doClearRenderTarget(context, renderTarget, colour);
    }
}

void GraphicsApi::draw(const ContextRef& context, std::uint32_t vertexCount,
                       std::uint32_t startVertex) {
    // The vertex numbers are not checked; a count of 0 still reaches the backend.
    if (usable(context)) {
        doDraw(context, vertexCount, startVertex);
    }
}

GpuStatus GraphicsApi::copyBackBuffer(const ContextRef& context, const TextureRef& backBuffer,
                                      const TextureRef& texture) {
    if (!usable(context) || !usable(backBuffer) || !usable(texture)) {
        return gpuInvalidArgument;
    }
    const GpuTexture& source = textureOf(backBuffer);
    const GpuTexture& target = textureOf(texture);
    // Compared with the back buffer's size when it was fetched. After a change from 800 x 600 to
    // 1024 x 768, a target made for the old size fails against a newly fetched back buffer and has
    // to be made again.
    const bool sameShape = target.description.dimension == TextureDimension::twoD &&
                           target.description.width == source.description.width &&
                           target.description.height == source.description.height &&
                           target.description.format == source.description.format;
    // The two roles exclude each other, so passing one texture as both source and target is
    // refused, as is swapping the arguments.
    if (!source.backBuffer || target.backBuffer || !target.description.copyTarget ||
        target.mapped || !sameShape) {
        return gpuInvalidArgument;
    }
    return doCopyBackBuffer(context, backBuffer, texture);
}

} // namespace tinkerloom::platform
