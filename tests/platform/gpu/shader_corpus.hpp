// The shader corpus (tests/shader_corpus/): files that use each thing a shaders.fx may use, and
// the common mistakes, each with the verdict every backend must give on its first line:
//   // verdict: accepted
//   // verdict: shaders.fx:41: expected ';' after '0.5'
#pragma once

#include <filesystem>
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

} // namespace tinkerloom::test
