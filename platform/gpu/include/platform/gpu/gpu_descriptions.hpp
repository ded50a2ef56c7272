// The records that describe what the graphics layer is asked to make or set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tinkerloom::platform {

enum class PixelFormat : std::uint8_t {
    unknown,
    red8Green8Blue8Alpha8, // bytes red, green, blue, alpha; unsigned normalised
    blue8Green8Red8Alpha8, // bytes blue, green, red, alpha; unsigned normalised
};

// Bytes per texel of a format, 0 for unknown.
constexpr std::uint32_t bytesPerTexel(PixelFormat format) {
    return format == PixelFormat::unknown ? 0u : 4u;
}

// A swap chain for a window: windowed, without multisampling.
struct SwapChainDescription {
    PixelFormat format = PixelFormat::red8Green8Blue8Alpha8;
    std::uint32_t bufferCount = 1;
};

enum class TextureDimension : std::uint8_t { oneD, twoD };

// Every texture the layer makes has one mip level, is read by pixel shaders and is rewritten
// whole by the CPU through a discarding map.
struct TextureDescription {
    TextureDimension dimension = TextureDimension::twoD;
    std::uint32_t width = 0;
    std::uint32_t height = 1; // 1 for a one-dimensional texture
    PixelFormat format = PixelFormat::unknown;
    // Made to receive copies of the back buffer (copyBackBuffer) instead of mapped writes: it
    // starts with every byte 0 and cannot be mapped.
    bool copyTarget = false;
};

// A view of a whole texture, in the texture's own dimension and format.
struct ShaderResourceViewDescription {
    PixelFormat format = PixelFormat::unknown;
    TextureDimension dimension = TextureDimension::twoD;
};

// A vertex buffer, made with its contents.
struct BufferDescription {
    std::uint32_t byteWidth = 0;
};

// The samplers the layer makes, by name.
enum class SamplerDescription : std::uint8_t {
    pointClamped, // the nearest texel, without mip levels; coordinates clamped to the edges
};

// The blends the layer makes, by name. Only render target 0 is drawn into.
enum class BlendDescription : std::uint8_t {
    // colour = source colour * source alpha + target colour * (1 - source alpha);
    // alpha = source alpha
    sourceAlphaOver,
};

// In pixels of the render target, from its top left corner.
struct Viewport {
    float topLeftX = 0.0f;
    float topLeftY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
};

enum class VertexFormat : std::uint8_t { float1, float2, float3, float4 };

constexpr std::uint32_t vertexFormatSize(VertexFormat format) {
    return 4u * (static_cast<std::uint32_t>(format) + 1u);
}

// An element offset that follows the previous element directly.
inline constexpr std::uint32_t appendAlignedElement = 0xFFFFFFFFu;

// One element of the vertices in slot 0, the only vertex buffer slot the layer uses; every
// element is per vertex.
struct VertexElement {
    std::string_view semanticName;
    std::uint32_t semanticIndex = 0;
    VertexFormat format = VertexFormat::float4;
    std::uint32_t alignedByteOffset = appendAlignedElement;
};

enum class PrimitiveTopology : std::uint8_t { triangleList, triangleStrip };

// A preprocessor definition handed to the shader compiler: `#define name definition`.
struct ShaderMacro {
    std::string name;
    std::string definition;
};

// What a discarding map of a texture gives: the start of its memory and the distance in
// bytes from one row to the next.
struct MappedTexture {
    std::byte* data = nullptr;
    std::uint32_t rowPitch = 0;
};

} // namespace tinkerloom::platform
