/*
 * Reads a folder of .fx files into records of name, text and expected verdict, finds one by name,
 * and asks a graphics backend for its own verdict on a file. The expected verdict is cut from the
 * first line of the text, the actual one comes from compiling and creating both shaders, and both
 * are plain strings that a caller can compare directly.
 */
#include "shader_corpus.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tinkerloom::test {

std::vector<CorpusFile> readShaderCorpus(const std::filesystem::path& folder) {
    constexpr std::string_view marker = "// verdict: ";
    std::vector<CorpusFile> files;
    // With an error code, a folder that cannot be opened gives an end iterator instead of an
    // exception, so the loop has no turns.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".fx") {
            continue;
        }
        std::ifstream stream(entry.path(), std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        CorpusFile file{entry.path().filename().string(), text.str(), ""};
        // Without a newline, find gives npos and substr takes the whole text, so a one-line file
        // still has its verdict read.
        const std::string firstLine = file.text.substr(0, file.text.find('\n'));
        // A first line without the marker leaves the verdict empty.
        if (firstLine.starts_with(marker)) {
            file.verdict = firstLine.substr(marker.size());
        }
        files.push_back(std::move(file));
    }
    // Directory iteration has no specified order; sorting makes each run's order the same.
    std::sort(files.begin(), files.end(), [](const CorpusFile& left, const CorpusFile& right) {
        return left.name < right.name;
    });
    return files;
}

CorpusFile corpusFile(const std::vector<CorpusFile>& corpus, std::string_view name) {
    const auto found = std::find_if(corpus.begin(), corpus.end(),
                                    [&](const CorpusFile& file) { return file.name == name; });
    return found == corpus.end() ? CorpusFile{std::string(name), "", ""} : *found;
}

std::string backendVerdict(platform::GraphicsApi& api, const platform::DeviceRef& device,
                           const std::filesystem::path& file,
                           std::span<const platform::ShaderMacro> macros) {
    platform::ShaderCodeRef vertexCode;
    platform::ShaderCodeRef pixelCode;
    std::string vertexError;
    std::string pixelError;
    api.compileShaderFromFile(file, macros, "vs_main", "vs_4_0", vertexCode, vertexError);
    api.compileShaderFromFile(file, macros, "ps_main", "ps_4_0", pixelCode, pixelError);
    // A null code reference marks a refusal.
    if (!vertexCode) {
        return vertexError;
    }
    if (!pixelCode) {
        return pixelError;
    }
    platform::VertexShaderRef vertexShader;
    platform::PixelShaderRef pixelShader;
    const platform::GpuStatus vertexStatus =
        api.createVertexShader(device, api.shaderCode(vertexCode), vertexShader);
    const platform::GpuStatus pixelStatus =
        api.createPixelShader(device, api.shaderCode(pixelCode), pixelShader);
    if (vertexStatus != platform::gpuOk || pixelStatus != platform::gpuOk) {
        return "compiled, but the device made no shader of it (" + std::to_string(vertexStatus) +
               ", " + std::to_string(pixelStatus) + ")";
    }
    return acceptedVerdict;
}

} // namespace tinkerloom::test
