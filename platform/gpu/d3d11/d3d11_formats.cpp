#include "platform/gpu/d3d11/d3d11_formats.hpp"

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

D3D11_USAGE d3dUsage(ResourceUsage usage) {
    return usage == ResourceUsage::dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT;
}

D3D11_TEXTURE_ADDRESS_MODE d3dAddressMode(TextureAddressMode mode) {
    switch (mode) {
    case TextureAddressMode::wrap:
        return D3D11_TEXTURE_ADDRESS_WRAP;
    case TextureAddressMode::mirror:
        return D3D11_TEXTURE_ADDRESS_MIRROR;
    case TextureAddressMode::clamp:
        return D3D11_TEXTURE_ADDRESS_CLAMP;
    case TextureAddressMode::border:
        return D3D11_TEXTURE_ADDRESS_BORDER;
    }
    return D3D11_TEXTURE_ADDRESS_CLAMP;
}

D3D11_COMPARISON_FUNC d3dComparison(ComparisonFunction function) {
    // Our order is Direct3D's, which starts at 1 (never).
    return static_cast<D3D11_COMPARISON_FUNC>(static_cast<int>(function) + 1);
}

D3D11_BLEND d3dBlend(BlendFactor factor) {
    switch (factor) {
    case BlendFactor::zero:
        return D3D11_BLEND_ZERO;
    case BlendFactor::one:
        return D3D11_BLEND_ONE;
    case BlendFactor::sourceColour:
        return D3D11_BLEND_SRC_COLOR;
    case BlendFactor::inverseSourceColour:
        return D3D11_BLEND_INV_SRC_COLOR;
    case BlendFactor::sourceAlpha:
        return D3D11_BLEND_SRC_ALPHA;
    case BlendFactor::inverseSourceAlpha:
        return D3D11_BLEND_INV_SRC_ALPHA;
    case BlendFactor::destinationAlpha:
        return D3D11_BLEND_DEST_ALPHA;
    case BlendFactor::inverseDestinationAlpha:
        return D3D11_BLEND_INV_DEST_ALPHA;
    case BlendFactor::destinationColour:
        return D3D11_BLEND_DEST_COLOR;
    case BlendFactor::inverseDestinationColour:
        return D3D11_BLEND_INV_DEST_COLOR;
    case BlendFactor::blendFactor:
        return D3D11_BLEND_BLEND_FACTOR;
    case BlendFactor::inverseBlendFactor:
        return D3D11_BLEND_INV_BLEND_FACTOR;
    }
    return D3D11_BLEND_ONE;
}

D3D11_BLEND_OP d3dBlendOperation(BlendOperation operation) {
    switch (operation) {
    case BlendOperation::add:
        return D3D11_BLEND_OP_ADD;
    case BlendOperation::subtract:
        return D3D11_BLEND_OP_SUBTRACT;
    case BlendOperation::reverseSubtract:
        return D3D11_BLEND_OP_REV_SUBTRACT;
    case BlendOperation::minimum:
        return D3D11_BLEND_OP_MIN;
    case BlendOperation::maximum:
        return D3D11_BLEND_OP_MAX;
    }
    return D3D11_BLEND_OP_ADD;
}

D3D11_FILTER d3dFilter(TextureFilter filter) {
    // The same filter for minifying, magnifying and between mip levels.
    return filter == TextureFilter::point ? D3D11_FILTER_MIN_MAG_MIP_POINT
                                          : D3D11_FILTER_MIN_MAG_MIP_LINEAR;
}

D3D11_INPUT_CLASSIFICATION d3dInputClassification(InputClassification classification) {
    return classification == InputClassification::perVertex ? D3D11_INPUT_PER_VERTEX_DATA
                                                            : D3D11_INPUT_PER_INSTANCE_DATA;
}

D3D11_PRIMITIVE_TOPOLOGY d3dTopology(PrimitiveTopology topology) {
    return topology == PrimitiveTopology::triangleStrip ? D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP
                                                        : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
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
