/*
 * Turns the Refusal that the checking stages throw into an optional result. checkShaderFile
 * measures and reads a file, then hands its text to checkShaderSource, which tokenizes,
 * preprocesses and runs the Checker in that order and puts the file's name and line before the
 * refusal's message. An empty result means either that no fault was found or that the file could
 * not be read. The prelude's line count is taken from the prelude text itself, so the two agree
 * after an edit.
 */
#include "platform/gpu/shader_check/shader_check.hpp"

#include "shader_parser.hpp"
#include "shader_tokens.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tinkerloom::platform {

namespace {

// Wine's compiler lacks these three; Microsoft's has them and takes the macros in their place.
// step(e, x) is 1 where x >= e: floor(x - e) is then 0 or more, else -1 or less.
constexpr std::string_view prelude = "#define frac(x) ((x) - floor(x))\n"
                                     "#define step(e, x) (1.0 - saturate(-floor((x) - (e))))\n"
                                     "#define ceil(x) (-floor(-(x)))\n";

} // namespace

std::optional<ShaderCheckRefusal> checkShaderSource(std::string_view source,
                                                    std::string_view fileName,
                                                    std::span<const ShaderMacro> macros) {
    try {
        shader_check::Checker(shader_check::preprocess(shader_check::tokenize(source), macros))
            .run();
        return std::nullopt;
    } catch (const shader_check::Refusal& refusal) {
        const std::string where = refusal.line > 0 ? ":" + std::to_string(refusal.line) : "";
        return ShaderCheckRefusal{refusal.line,
                                  std::string(fileName) + where + ": " + refusal.message};
    }
}

std::optional<ShaderCheckRefusal> checkShaderFile(const std::filesystem::path& file,
                                                  std::span<const ShaderMacro> macros) {
    // u8string() gives UTF-8 as char8_t, which std::string does not hold, so the bytes are copied
    // across.
    const std::u8string name8 = file.filename().u8string();
    const std::string name(name8.begin(), name8.end());
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    if (size > shaderFileSizeLimit) {
        return ShaderCheckRefusal{0, name + ": larger than " +
                                         std::to_string(shaderFileSizeLimit / 1024) +
                                         " KB (a shader file is a few kilobytes)"};
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    // Without the extra parentheses this would declare a function named source.
    const std::string source((std::istreambuf_iterator<char>(stream)),
                             std::istreambuf_iterator<char>());
    if (stream.bad()) {
        return std::nullopt;
    }
    return checkShaderSource(source, name, macros);
}

std::string_view intrinsicPrelude() {
    return prelude;
}

int intrinsicPreludeLineCount() {
    return static_cast<int>(std::count(prelude.begin(), prelude.end(), '\n'));
}

} // namespace tinkerloom::platform
