// What the shader compiler makes of one HLSL entry point: GLSL for an OpenGL 3.3 core
// context, and what the backend needs to bind it the way the HLSL names it (vertex inputs by
// semantic, textures and samplers by register).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tinkerloom::platform {

enum class ShaderStage : std::uint8_t { vertex, pixel };

// A vertex shader input: its HLSL semantic (upper case, index split off) and the attribute
// location the GLSL gives it.
struct ShaderVertexInput {
    std::string semanticName;
    std::uint32_t semanticIndex = 0;
    std::uint32_t location = 0;
};

// A texture used with a sampler, combined into one GLSL sampler uniform: the uniform reads
// texture register t<textureSlot> through sampler register s<samplerSlot>.
struct ShaderSamplerBinding {
    std::string uniformName;
    std::uint32_t textureSlot = 0;
    std::int32_t samplerSlot = -1; // -1: read without a sampler (Load)
};

struct CompiledShader {
    ShaderStage stage = ShaderStage::vertex;
    std::string glsl;
    std::vector<ShaderVertexInput> vertexInputs; // vertex stage only
    std::vector<ShaderSamplerBinding> samplers;
};

// The bytes that stand for compiled code, and back. Parsing refuses anything that is not
// exactly what serialising makes.
std::vector<std::byte> serialiseCompiledShader(const CompiledShader& shader);
std::optional<CompiledShader> parseCompiledShader(std::span<const std::byte> code);

// A message made fit for one line on a terminal: control characters (which a file's own bytes
// can bring into a message) become '?', and a very long message is cut short.
std::string printableMessageLine(std::string text);

} // namespace tinkerloom::platform
