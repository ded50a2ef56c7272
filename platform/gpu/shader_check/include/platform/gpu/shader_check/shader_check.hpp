// The one verdict on a shaders.fx that every backend gives: before the platform's compiler sees
// the file (glslang on Linux, Microsoft's or Wine's on Windows, which accept different things
// and place their messages differently), its text is held to the subset of HLSL that all of
// them compile alike. A refusal names the line as the player reads it: a missing ';' the line it
// belongs on, an unknown name the line that uses it.
#pragma once

#include "platform/gpu/gpu_descriptions.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tinkerloom::platform {

// Larger files are refused unread: a shader file is a few kilobytes.
inline constexpr std::size_t shaderFileSizeLimit = 1024 * 1024;

struct ShaderCheckRefusal {
    int line = 0; // 1 for the first; 0 when the fault has no one line (a missing entry point)
    std::string message; // one line: "shaders.fx:12: expected ';' after '1'"
};

// The first fault of the text, or none. `fileName` is the name messages give it; `macros` are
// defined before its first line, as the backends define them.
std::optional<ShaderCheckRefusal> checkShaderSource(std::string_view source,
                                                    std::string_view fileName,
                                                    std::span<const ShaderMacro> macros);

// Reads the file and checks it. A file that cannot be read gets no verdict here (none): the
// backend's own reading says why.
std::optional<ShaderCheckRefusal> checkShaderFile(const std::filesystem::path& file,
                                                  std::span<const ShaderMacro> macros);

// The helpers a backend whose compiler lacks them must define before the file's first line, as
// function-like macros: frac, step and ceil, from floor and saturate. Each on a line of its own;
// a compiler's line numbers then count intrinsicPreludeLineCount() lines more than the file's.
std::string_view intrinsicPrelude();
int intrinsicPreludeLineCount();

} // namespace tinkerloom::platform
