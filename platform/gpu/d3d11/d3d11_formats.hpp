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
D3D11_PRIMITIVE_TOPOLOGY d3dTopology(PrimitiveTopology topology);
D3D11_SAMPLER_DESC d3dSampler(SamplerDescription sampler);
D3D11_BLEND_DESC d3dBlend(BlendDescription blend);

} // namespace tinkerloom::platform::d3d11
