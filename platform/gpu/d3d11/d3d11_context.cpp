// The state of the immediate context, clearing and drawing. An empty or foreign context does
// nothing; a setter given an empty object binds null in its place, which unbinds the slot (or,
// for the blend state, restores the default one).
#include "d3d11_formats.hpp"
#include "d3d11_objects.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"

#include <windows.h>
#include <d3d11.h>

namespace tinkerloom::platform {

using namespace d3d11;

// Replaces the whole output binding: OMSetRenderTargets also drops any other target and, through
// the null last argument, any depth-stencil view, so what is drawn afterwards gets no depth test.
// The context takes its own reference to the view.
void Direct3d11GraphicsApi::setRenderTarget(const ContextRef& context,
                                            const RenderTargetRef& renderTarget) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        ID3D11RenderTargetView* view = interfaceOf<ID3D11RenderTargetView>(renderTarget);
        // Count and array change together. An empty renderTarget gives count 0 and no array, which
        // leaves nothing bound; otherwise the address of the local pointer serves as an array of
        // one, read during the call.
        on->OMSetRenderTargets(view != nullptr ? 1 : 0, view != nullptr ? &view : nullptr, nullptr);
    }
}

void Direct3d11GraphicsApi::setViewport(const ContextRef& context, const Viewport& viewport) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        // The values are given by position, in the order in which D3D11_VIEWPORT declares its
        // members. All six members are floats, so a swapped pair would still compile and would
        // show only as a misplaced picture.
        const D3D11_VIEWPORT port{viewport.topLeftX, viewport.topLeftY, viewport.width,
                                  viewport.height,   viewport.minDepth, viewport.maxDepth};
        on->RSSetViewports(1, &port);
    }
}

void Direct3d11GraphicsApi::setBlendState(const ContextRef& context,
                                          const BlendStateRef& blendState) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        // No blend uses the blend factor; every sample is written.
        const float blendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        on->OMSetBlendState(interfaceOf<ID3D11BlendState>(blendState), blendFactor, 0xFFFFFFFFu);
    }
}

void Direct3d11GraphicsApi::setPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                                   const ShaderResourceViewRef& view) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    // There are 128 resource slots, so 127 is the last one accepted; a higher number is dropped
    // without a report, as the method returns nothing.
    if (on != nullptr && slot < D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT) {
        ID3D11ShaderResourceView* bound = interfaceOf<ID3D11ShaderResourceView>(view);
        on->PSSetShaderResources(slot, 1, &bound);
    }
}

void Direct3d11GraphicsApi::setPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                                                  const SamplerStateRef& sampler) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    // Samplers have a limit of their own, 16, so slots 0 to 15 pass here. A slot number that is
    // fine for a texture can be too high for its sampler.
    if (on != nullptr && slot < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT) {
        ID3D11SamplerState* bound = interfaceOf<ID3D11SamplerState>(sampler);
        on->PSSetSamplers(slot, 1, &bound);
    }
}

void Direct3d11GraphicsApi::setVertexShader(const ContextRef& context,
                                            const VertexShaderRef& shader) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        // The null and the 0 stand for class instances, which matter just to shaders that use HLSL
        // interfaces.
        on->VSSetShader(interfaceOf<ID3D11VertexShader>(shader), nullptr, 0);
    }
}

void Direct3d11GraphicsApi::setPixelShader(const ContextRef& context,
                                           const PixelShaderRef& shader) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        on->PSSetShader(interfaceOf<ID3D11PixelShader>(shader), nullptr, 0);
    }
}

void Direct3d11GraphicsApi::setInputLayout(const ContextRef& context,
                                           const InputLayoutRef& layout) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        on->IASetInputLayout(interfaceOf<ID3D11InputLayout>(layout));
    }
}

void Direct3d11GraphicsApi::setVertexBuffer(const ContextRef& context, std::uint32_t slot,
                                            const BufferRef& buffer, std::uint32_t stride,
                                            std::uint32_t offset) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    if (on != nullptr && slot < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT) {
        ID3D11Buffer* bound = interfaceOf<ID3D11Buffer>(buffer);
        // The call takes parallel arrays with one entry per buffer. Both values are in bytes:
        // stride 20 and offset 40 make vertex 0 start at byte 40 and vertex 1 at byte 60.
        const UINT strides[] = {stride};
        const UINT offsets[] = {offset};
        on->IASetVertexBuffers(slot, 1, &bound, strides, offsets);
    }
}

void Direct3d11GraphicsApi::setPrimitiveTopology(const ContextRef& context,
                                                 PrimitiveTopology topology) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        on->IASetPrimitiveTopology(d3dTopology(topology));
    }
}

void Direct3d11GraphicsApi::clearRenderTarget(const ContextRef& context,
                                              const RenderTargetRef& renderTarget,
                                              const std::array<float, 4>& colour) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    ID3D11RenderTargetView* view = interfaceOf<ID3D11RenderTargetView>(renderTarget);
    // Clearing names its view directly, so the target need not be bound first, and neither the
    // viewport nor the blend state limits what is cleared.
    if (on != nullptr && view != nullptr) {
        on->ClearRenderTargetView(view, colour.data());
    }
}

void Direct3d11GraphicsApi::draw(const ContextRef& context, std::uint32_t vertexCount,
                                 std::uint32_t startVertex) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        // Runs on whatever state the setters left and uses no index buffer; with a triangle strip,
        // 4 vertices give 2 triangles.
        on->Draw(vertexCount, startVertex);
    }
}

} // namespace tinkerloom::platform
