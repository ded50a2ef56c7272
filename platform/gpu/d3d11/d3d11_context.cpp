// The state of the immediate context, clearing and drawing. A setter given an empty object
// binds null in its place, which unbinds the slot (or, for the blend state, restores the
// default one).
#include "d3d11_formats.hpp"
#include "d3d11_objects.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"

#include <windows.h>
#include <d3d11.h>

namespace tinkerloom::platform {

using namespace d3d11;

namespace {

// The context itself must not be empty: unlike the objects bound through it, its interface is
// dereferenced at once.
ID3D11DeviceContext& contextOf(const ContextRef& context) {
    return *interfaceOf<ID3D11DeviceContext>(context);
}

} // namespace

void Direct3d11GraphicsApi::doSetRenderTarget(const ContextRef& context,
                                              const RenderTargetRef& renderTarget) {
    ID3D11RenderTargetView* view = interfaceOf<ID3D11RenderTargetView>(renderTarget);
    // An empty target gives a count of 0 and no array, which unbinds every render target. The last
    // argument is the depth-stencil view: none is ever bound here, so drawing goes without a depth
    // buffer.
    contextOf(context).OMSetRenderTargets(view != nullptr ? 1 : 0,
                                          view != nullptr ? &view : nullptr, nullptr);
}

void Direct3d11GraphicsApi::doSetViewport(const ContextRef& context, const Viewport& viewport) {
    // Filled by position, so the order has to stay that of D3D11_VIEWPORT: corner, size, then
    // depth range.
    const D3D11_VIEWPORT port{viewport.topLeftX, viewport.topLeftY, viewport.width,
                              viewport.height,   viewport.minDepth, viewport.maxDepth};
    // Setting one viewport also disables any others, since Direct3D replaces the whole set.
    contextOf(context).RSSetViewports(1, &port);
}

void Direct3d11GraphicsApi::doSetBlendState(const ContextRef& context,
                                            const BlendStateRef& blendState) {
    // No blend uses the blend factor; every sample is written.
    const float blendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    contextOf(context).OMSetBlendState(interfaceOf<ID3D11BlendState>(blendState), blendFactor,
                                       0xFFFFFFFFu);
}

void Direct3d11GraphicsApi::doSetPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                                     const ShaderResourceViewRef& view) {
    // The call takes an array of pointers, so a local serves as an array of one. The count stays 1
    // for an empty view, so null reaches this slot and the other slots keep their views. A texture
    // still bound as render target cannot be read as well: Direct3D binds null here instead, so
    // the target has to be changed first.
    ID3D11ShaderResourceView* bound = interfaceOf<ID3D11ShaderResourceView>(view);
    contextOf(context).PSSetShaderResources(slot, 1, &bound);
}

void Direct3d11GraphicsApi::doSetPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                                                    const SamplerStateRef& sampler) {
    ID3D11SamplerState* bound = interfaceOf<ID3D11SamplerState>(sampler);
    contextOf(context).PSSetSamplers(slot, 1, &bound);
}

void Direct3d11GraphicsApi::doSetVertexShader(const ContextRef& context,
                                              const VertexShaderRef& shader) {
    // The null and 0 are the class instances, which only shaders with dynamic linkage use.
    contextOf(context).VSSetShader(interfaceOf<ID3D11VertexShader>(shader), nullptr, 0);
}

void Direct3d11GraphicsApi::doSetPixelShader(const ContextRef& context,
                                             const PixelShaderRef& shader) {
    contextOf(context).PSSetShader(interfaceOf<ID3D11PixelShader>(shader), nullptr, 0);
}

void Direct3d11GraphicsApi::doSetInputLayout(const ContextRef& context,
                                             const InputLayoutRef& layout) {
    // The layout has to fit the input signature of the vertex shader in place when drawing; the
    // two may be set in either order.
    contextOf(context).IASetInputLayout(interfaceOf<ID3D11InputLayout>(layout));
}

void Direct3d11GraphicsApi::doSetVertexBuffer(const ContextRef& context, const BufferRef& buffer,
                                              std::uint32_t stride, std::uint32_t offset) {
    ID3D11Buffer* bound = interfaceOf<ID3D11Buffer>(buffer);
    // Stride and offset are in bytes: with stride 16 and offset 32, vertex 0 is read at byte 32
    // and vertex 1 at byte 48. Only input slot 0 is used.
    const UINT strides[] = {stride};
    const UINT offsets[] = {offset};
    contextOf(context).IASetVertexBuffers(0, 1, &bound, strides, offsets);
}

void Direct3d11GraphicsApi::doSetPrimitiveTopology(const ContextRef& context,
                                                   PrimitiveTopology topology) {
    contextOf(context).IASetPrimitiveTopology(d3dTopology(topology));
}

void Direct3d11GraphicsApi::doClearRenderTarget(const ContextRef& context,
                                                const RenderTargetRef& renderTarget,
                                                const std::array<float, 4>& colour) {
    // Clears the whole view whatever the viewport, and the target need not be the one bound. The
    // four floats are red, green, blue and alpha.
    contextOf(context).ClearRenderTargetView(interfaceOf<ID3D11RenderTargetView>(renderTarget),
                                             colour.data());
}

void Direct3d11GraphicsApi::doDraw(const ContextRef& context, std::uint32_t vertexCount,
                                   std::uint32_t startVertex) {
    // Draws without an index buffer, from the state the setters left on the context. The start
    // vertex counts on top of the buffer's offset: stride 16, offset 32 and start 2 begin at byte
    // 64.
    contextOf(context).Draw(vertexCount, startVertex);
}

} // namespace tinkerloom::platform
