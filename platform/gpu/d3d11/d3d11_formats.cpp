/*
 * Translates the layer's enumerations into DXGI and Direct3D 11 constants and filled-in
 * descriptions. The functions share no state, so a result depends on the argument alone. The two
 * format switches have no default and fall through to DXGI_FORMAT_UNKNOWN, while the sampler and
 * blend descriptions start zeroed and a case sets the members it needs.
 */
#include "d3d11_formats.hpp"

namespace tinkerloom::platform::d3d11 {

DXGI_FORMAT dxgiFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::red8Green8Blue8Alpha8:
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    case PixelFormat::blue8Green8Red8Alpha8:
        return DXGI_FORMAT_B8G8R8A8_UNORM;
    case PixelFormat::unknown:
        break;
    }
    return DXGI_FORMAT_UNKNOWN;
}

D3D11_PRIMITIVE_TOPOLOGY d3dTopology(PrimitiveTopology topology) {
    return topology == PrimitiveTopology::triangleStrip ? D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP
                                                        : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
}

D3D11_SAMPLER_DESC d3dSampler(SamplerDescription sampler) {
    D3D11_SAMPLER_DESC described{};
    switch (sampler) {
    case SamplerDescription::pointClamped:
        described.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        described.AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
        described.AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
        described.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        described.MaxAnisotropy = 1;
        described.ComparisonFunc = D3D11_COMPARISON_ALWAYS;
        // MinLOD is still 0 from the zeroed start, so both ends of the range are 0 and sampling
        // stays on the view's most detailed mip.
        described.MaxLOD = 0.0f;
        break;
    }
    return described;
}

D3D11_BLEND_DESC d3dBlend(BlendDescription blend) {
    D3D11_BLEND_DESC described{};
    // The one render target this layer draws into.
    D3D11_RENDER_TARGET_BLEND_DESC& target = described.RenderTarget[0];
    switch (blend) {
    case BlendDescription::sourceAlphaOver:
        target.BlendEnable = TRUE;
        target.SrcBlend = D3D11_BLEND_SRC_ALPHA;
        target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
        target.BlendOp = D3D11_BLEND_OP_ADD;
        // Alpha is replaced, not blended. With source alpha 0.25, the colour becomes 0.25 of the
        // source plus 0.75 of the target, while the alpha written is 0.25 whatever was there.
        target.SrcBlendAlpha = D3D11_BLEND_ONE;
        target.DestBlendAlpha = D3D11_BLEND_ZERO;
        target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
        break;
    }
    return described;
}

DXGI_FORMAT vertexFormat(VertexFormat format) {
    switch (format) {
    case VertexFormat::float1:
        return DXGI_FORMAT_R32_FLOAT;
    case VertexFormat::float2:
        return DXGI_FORMAT_R32G32_FLOAT;
    case VertexFormat::float3:
        return DXGI_FORMAT_R32G32B32_FLOAT;
    case VertexFormat::float4:
        return DXGI_FORMAT_R32G32B32A32_FLOAT;
    }
    return DXGI_FORMAT_UNKNOWN;
}

} // namespace tinkerloom::platform::d3d11
