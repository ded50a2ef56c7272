// The shader corpus (tests/shader_corpus/): files that use each thing a shaders.fx may use, and
// the common mistakes, each with the verdict every backend must give on its first line:
//   // verdict: accepted
//   // verdict: shaders.fx:41: expected ';' after '0.5'
#pragma once

#include "platform/gpu/graphics_api.hpp"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom::test {

struct CorpusFile {
    std::string name; // "missing_semicolon.fx"
    std::string text;
    std::string verdict; // "accepted", or the one line of the refusal
};

inline constexpr const char* acceptedVerdict = "accepted";

// The files that paint every window pixel green where what they compute is what HLSL defines,
// red where it is not: how the backends' tests see that a compiler computes alike.
inline constexpr const char* selfCheckingFiles[] = {"language_semantics.fx",
                                                    "supplied_intrinsics.fx"};

// The corpus file of that name; an empty text when there is none.
CorpusFile corpusFile(const std::vector<CorpusFile>& corpus, std::string_view name);

// Every .fx file of the folder, by name; an empty list when the folder cannot be read.
std::vector<CorpusFile> readShaderCorpus(const std::filesystem::path& folder);

// What the backend says of the file, as the Renderer makes its shaders of it: both entry points
// compiled (the vertex shader's refusal first), then made into shaders on the device;
// acceptedVerdict, or the one line of the first refusal. One device serves every file, so that
// the corpus takes a moment, not a device's creation per file.
std::string backendVerdict(platform::GraphicsApi& api, const platform::DeviceRef& device,
                           const std::filesystem::path& file,
                           std::span<const platform::ShaderMacro> macros);

} // namespace tinkerloom::test
