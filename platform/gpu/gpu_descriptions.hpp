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

struct SwapChainDescription {
    PixelFormat format = PixelFormat::red8Green8Blue8Alpha8;
    std::uint32_t bufferCount = 1;
    std::uint32_t sampleCount = 1;
    std::uint32_t sampleQuality = 0;
    bool windowed = true;
};

enum class ResourceUsage : std::uint8_t {
    gpuOnly, // written by the device only
    dynamic, // rewritten whole by the CPU through a discarding map
};

enum class TextureDimension : std::uint8_t { oneD, twoD };

struct TextureDescription {
    TextureDimension dimension = TextureDimension::twoD;
    std::uint32_t width = 0;
    std::uint32_t height = 1; // 1 for a one-dimensional texture
    std::uint32_t mipLevels = 1;
    std::uint32_t arraySize = 1;
    PixelFormat format = PixelFormat::unknown;
    std::uint32_t sampleCount = 1;
    std::uint32_t sampleQuality = 0;
    ResourceUsage usage = ResourceUsage::gpuOnly;
    bool bindShaderResource = false;
    bool cpuWrite = false;
};

struct ShaderResourceViewDescription {
    PixelFormat format = PixelFormat::unknown;
    TextureDimension dimension = TextureDimension::twoD;
    std::uint32_t mostDetailedMip = 0;
    std::uint32_t mipLevels = 1;
};

struct BufferDescription {
    std::uint32_t byteWidth = 0;
    ResourceUsage usage = ResourceUsage::gpuOnly;
    bool bindVertexBuffer = false;
    bool cpuWrite = false;
};

// Minification, magnification and mip filters together.
enum class TextureFilter : std::uint8_t { point, linear };
enum class TextureAddressMode : std::uint8_t { wrap, mirror, clamp, border };
enum class ComparisonFunction : std::uint8_t {
    never,
    less,
    equal,
    lessEqual,
    greater,
    notEqual,
    greaterEqual,
    always,
};

struct SamplerDescription {
    TextureFilter filter = TextureFilter::point;
    TextureAddressMode addressU = TextureAddressMode::clamp;
    TextureAddressMode addressV = TextureAddressMode::clamp;
    TextureAddressMode addressW = TextureAddressMode::clamp;
    float mipLodBias = 0.0f;
    std::uint32_t maxAnisotropy = 1;
    ComparisonFunction comparison = ComparisonFunction::always;
    std::array<float, 4> borderColour{};
    float minLod = 0.0f;
    float maxLod = 0.0f;
};

enum class BlendFactor : std::uint8_t {
    zero,
    one,
    sourceColour,
    inverseSourceColour,
    sourceAlpha,
    inverseSourceAlpha,
    destinationAlpha,
    inverseDestinationAlpha,
    destinationColour,
    inverseDestinationColour,
    blendFactor,
    inverseBlendFactor,
};

enum class BlendOperation : std::uint8_t { add, subtract, reverseSubtract, minimum, maximum };

inline constexpr std::uint8_t colourWriteRed = 1;
inline constexpr std::uint8_t colourWriteGreen = 2;
inline constexpr std::uint8_t colourWriteBlue = 4;
inline constexpr std::uint8_t colourWriteAlpha = 8;
inline constexpr std::uint8_t colourWriteAll = 15;

// Blending of render target 0, the only one the layer draws into.
struct BlendDescription {
    bool alphaToCoverage = false;
    bool independentBlend = false;
    bool blendEnable = false;
    BlendFactor sourceBlend = BlendFactor::one;
    BlendFactor destinationBlend = BlendFactor::zero;
    BlendOperation blendOperation = BlendOperation::add;
    BlendFactor sourceBlendAlpha = BlendFactor::one;
    BlendFactor destinationBlendAlpha = BlendFactor::zero;
    BlendOperation blendOperationAlpha = BlendOperation::add;
    std::uint8_t writeMask = colourWriteAll;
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

enum class InputClassification : std::uint8_t { perVertex, perInstance };

struct VertexElement {
    std::string_view semanticName;
    std::uint32_t semanticIndex = 0;
    VertexFormat format = VertexFormat::float4;
    std::uint32_t inputSlot = 0;
    std::uint32_t alignedByteOffset = appendAlignedElement;
    InputClassification classification = InputClassification::perVertex;
    std::uint32_t instanceStepRate = 0;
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
