// The layer's formats and states in the terms of DXGI and Direct3D 11.
#pragma once

#include "platform/gpu/gpu_descriptions.hpp"

#include <windows.h>
#include <d3d11.h>
#include <dxgi.h>

namespace tinkerloom::platform::d3d11 {

// DXGI_FORMAT_UNKNOWN for PixelFormat::unknown.
DXGI_FORMAT dxgiFormat(PixelFormat format);
DXGI_FORMAT vertexFormat(VertexFormat format);
D3D11_USAGE d3dUsage(ResourceUsage usage);
D3D11_TEXTURE_ADDRESS_MODE d3dAddressMode(TextureAddressMode mode);
D3D11_COMPARISON_FUNC d3dComparison(ComparisonFunction function);
D3D11_BLEND d3dBlend(BlendFactor factor);
D3D11_BLEND_OP d3dBlendOperation(BlendOperation operation);
D3D11_FILTER d3dFilter(TextureFilter filter);
D3D11_INPUT_CLASSIFICATION d3dInputClassification(InputClassification classification);
D3D11_PRIMITIVE_TOPOLOGY d3dTopology(PrimitiveTopology topology);

} // namespace tinkerloom::platform::d3d11
