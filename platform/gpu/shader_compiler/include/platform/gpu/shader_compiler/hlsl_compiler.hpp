// The shader compile step: one HLSL entry point (shader model 4 syntax) with a list of macro
// definitions, through glslang to SPIR-V and SPIRV-Cross to GLSL. Needs no window or context.
#pragma once

#include "platform/gpu/gpu_descriptions.hpp"
#include "platform/gpu/shader_compiler/compiled_shader.hpp"

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tinkerloom::platform {

inline constexpr const char* shaderCompilerProgramName = "tinkerloom-shader-compiler";
// How long the helper may take to start and say it is ready, apart from a compile's limit: a
// loaded machine, or one running sanitizers, may take seconds to load a program.
inline constexpr std::chrono::seconds shaderCompilerStartLimit{60};

struct ShaderCompileResult {
    bool succeeded = false;
    CompiledShader shader;  // when succeeded
    std::string firstError; // when not: the first message, one line
};

// Compiles source text. `sourceName` is the name messages give the text. Profiles are
// "vs_4_0" and "ps_4_0" (also 4_1 and 5_0).
ShaderCompileResult compileHlslSource(std::string_view source, std::string_view sourceName,
                                      std::span<const ShaderMacro> macros,
                                      std::string_view entryPoint, std::string_view profile);

// Reads the file and compiles it; a file that cannot be read is a failure with its reason.
ShaderCompileResult compileHlslFile(const std::filesystem::path& file,
                                    std::span<const ShaderMacro> macros,
                                    std::string_view entryPoint, std::string_view profile);

// As compileHlslFile, in the helper program tinkerloom-shader-compiler (installed with the
// running program, platform/system/program_files), which is stopped when a compile takes longer
// than `timeLimit` (the compiler can be made to run for ever, for instance by macros that double on
// every expansion) or needs more memory than a shader reasonably can.
ShaderCompileResult compileHlslFileBounded(const std::filesystem::path& file,
                                           std::span<const ShaderMacro> macros,
                                           std::string_view entryPoint, std::string_view profile,
                                           std::chrono::milliseconds timeLimit);

} // namespace tinkerloom::platform
