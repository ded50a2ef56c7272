// SPIR-V made from HLSL -> GLSL 3.30 with HLSL's binding model kept in the reflection.
#pragma once

#include "platform/gpu/shader_compiler/compiled_shader.hpp"

#include <span>
#include <string>

namespace tinkerloom::platform {

struct SpirvToGlslResult {
    bool succeeded = false;
    CompiledShader shader;
    std::string error; // first message, one line
};

// Varyings are named after their semantics ("tl_TEXCOORD0") and carry no location, so that
// the two stages match by semantic as Direct3D-style shaders expect; vertex inputs get
// locations in order; each texture-sampler pair becomes one sampler uniform "tl_t<N>_s<M>".
SpirvToGlslResult translateSpirvToGlsl(std::span<const unsigned int> spirv, ShaderStage stage);

// "TEXCOORD3" -> {"TEXCOORD", 3}; the name upper case, a missing index 0.
struct SplitSemantic {
    std::string name;
    std::uint32_t index = 0;
};
SplitSemantic splitSemantic(std::string_view semantic);

} // namespace tinkerloom::platform
