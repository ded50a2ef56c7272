// HLSL entry point -> SPIR-V (glslang) -> GLSL 3.30 (SPIRV-Cross).
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"

#include "platform/gpu/shader_compiler/compiler_log.hpp"
#include "platform/gpu/shader_compiler/spirv_to_glsl.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>

namespace tinkerloom::platform {

namespace {

// Names the same stage twice, once for the result and once for glslang, so the two must agree.
struct Profile {
    ShaderStage stage;
    EShLanguage language;
};

std::optional<Profile> parseProfile(std::string_view profile) {
    static constexpr std::string_view models[] = {"4_0", "4_1", "5_0"};
    // The length test comes first because it guards both the character at index 2 and the substr
    // from index 3.
    if (profile.size() < 3 || profile[2] != '_') {
        return std::nullopt;
    }
    // For "vs_4_0" this is "4_0", which must match a listed model in full. "ps_3_0" fails here,
    // while "gs_4_0" passes and is refused at the end for its first two letters.
    const std::string_view model = profile.substr(3);
    if (std::find(std::begin(models), std::end(models), model) == std::end(models)) {
        return std::nullopt;
    }
    if (profile.starts_with("vs")) {
        return Profile{ShaderStage::vertex, EShLangVertex};
    }
    if (profile.starts_with("ps")) {
        return Profile{ShaderStage::pixel, EShLangFragment};
    }
    return std::nullopt;
}

bool isIdentifier(std::string_view text) {
    // The cast matters: the cctype functions are undefined for negative values, which a plain char
    // can hold.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front()))) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// "#define NAME definition" lines, or the reason they cannot be made.
std::optional<std::string> buildPreamble(std::span<const ShaderMacro> macros, std::string& error) {
    std::string preamble;
    for (const ShaderMacro& macro : macros) {
        // The name is pasted into source text, so a space or a newline in it would change what the
        // #define line means.
        if (!isIdentifier(macro.name)) {
            error = "macro name '" + macro.name + "' is not an identifier";
            return std::nullopt;
        }
        // A line break would end the directive and turn the rest into source. A zero byte would
        // end the whole preamble early, because it is handed over as a C string.
        if (macro.definition.find_first_of("\r\n", 0) != std::string::npos ||
            macro.definition.find('\0') != std::string::npos) {
            error = "the definition of macro " + macro.name + " spans more than one line";
            return std::nullopt;
        }
        // A macro LIGHTS with definition 4 becomes "#define LIGHTS 4". An empty definition is
        // allowed and defines the name as nothing.
        preamble += "#define " + macro.name + " " + macro.definition + "\n";
    }
    return preamble;
}

void initialiseCompilerOnce() {
    static std::once_flag once;
    // glslang needs this set-up once per process before any shader is made. Threads arriving
    // together wait until the first has finished it.
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// What one compilation needs, checked: the stage, the macros as source lines, the entry point.
struct CompileRequest {
    Profile profile;
    // The strings are owned here because glslang is given pointers to their characters.
    std::string preamble;
    std::string entry;
    std::string name;
};

// Runs every check before glslang is touched. The first one to fail sets the error and ends the
// request.
std::optional<CompileRequest> checkRequest(std::string_view source, std::string_view sourceName,
                                           std::span<const ShaderMacro> macros,
                                           std::string_view entryPoint, std::string_view profile,
                                           std::string& error) {
    const std::optional<Profile> parsedProfile = parseProfile(profile);
    if (!parsedProfile) {
        error =
            "unknown profile '" + std::string(profile) + "' (vs_4_0 and ps_4_0 are the ones used)";
        return std::nullopt;
    }
    if (!isIdentifier(entryPoint)) {
        error = "entry point '" + std::string(entryPoint) + "' is not an identifier";
        return std::nullopt;
    }
    // On failure buildPreamble has already set the error.
    std::optional<std::string> preamble = buildPreamble(macros, error);
    if (!preamble) {
        return std::nullopt;
    }
    // The length is later passed to glslang as an int, so a larger source would not fit.
    if (source.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = std::string(sourceName) + ": too large to compile";
        return std::nullopt;
    }
    return CompileRequest{*parsedProfile, std::move(*preamble), std::string(entryPoint),
                          std::string(sourceName)};
}

// The HLSL front end's settings: Vulkan-flavoured SPIR-V that keeps the HLSL semantics (which is
// how inputs and varyings are matched) and lets glslang place locations and bindings.
void configureShader(glslang::TShader& shader, const CompileRequest& request) {
    const EShLanguage language = request.profile.language;
    // glslang keeps this pointer rather than a copy, so the request must outlive the parse.
    shader.setPreamble(request.preamble.c_str());
    shader.setEntryPoint(request.entry.c_str());
    // One call names the entry point in the SPIR-V and the other the function in the HLSL; both
    // get the same name.
    shader.setSourceEntryPoint(request.entry.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
}

// Parses, links and translates to SPIR-V; empty, with `error` set, when any of it fails.
std::vector<unsigned int> hlslToSpirv(std::string_view source, const CompileRequest& request,
                                      std::string& error) {
    // Has to come before the first TShader is constructed.
    initialiseCompilerOnce();
    const std::string& name = request.name;
    const char* text = source.data();
    const int length = static_cast<int>(source.size());
    const char* names = name.c_str();
    const EShLanguage language = request.profile.language;

    glslang::TShader shader(language);
    // The length is passed along, so the source needs no zero at its end. glslang keeps these
    // pointers, so the locals and the source must live until parse has run. The name is what its
    // messages show.
    shader.setStringsWithLengthsAndNames(&text, &length, &names, 1);
    configureShader(shader, request);
    const auto messages =
        static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        error = firstErrorLine(shader.getInfoLog());
        // The log may hold no usable line, and a failure should still say something.
        if (error.empty()) {
            error = name + ": did not compile";
        }
        return {};
    }
    // Declared after the shader so that it is destroyed first, as glslang requires of a program
    // and the shaders linked into it.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO runs only after a successful link and carries out the automatic locations and bindings
    // that configureShader asked for. Either failing is handled the same way.
    if (!program.link(messages) || !program.mapIO()) {
        const std::string log = program.getInfoLog();
        // A missing entry point gets a message with its name, as it is more likely a mistake in
        // the request than in the shader's code.
        error = log.find("Entry point not found") != std::string::npos
                    ? name + ": entry point " + request.entry + " not found"
                    : firstErrorLine(log);
        if (error.empty()) {
            error = name + ": did not link";
        }
        return {};
    }
    // The program owns this tree, so it can be used only while the program lives.
    const glslang::TIntermediate* intermediate = program.getIntermediate(language);
    if (intermediate == nullptr) {
        error = name + ": no code for entry point " + request.entry;
        return {};
    }
    std::vector<unsigned int> spirv;
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    // The optimiser legalises what HLSL allows and SPIR-V does not (textures in locals).
    options.disableOptimizer = false;
    glslang::GlslangToSpv(*intermediate, spirv, &logger, &options);
    // GlslangToSpv returns no status, so an empty result is the sign of failure and the reason is
    // looked for in the logger.
    if (spirv.empty()) {
        error = name + ": " + firstErrorLine(logger.getAllMessages());
    }
    return spirv;
}

// Runs check, HLSL to SPIR-V, and SPIR-V to GLSL in that order. Each step that fails leaves its
// reason in firstError and ends the run; success is set only after the last one.
ShaderCompileResult compileSource(std::string_view source, std::string_view sourceName,
                                  std::span<const ShaderMacro> macros, std::string_view entryPoint,
                                  std::string_view profile) {
    ShaderCompileResult result;
    const std::optional<CompileRequest> request =
        checkRequest(source, sourceName, macros, entryPoint, profile, result.firstError);
    if (!request) {
        return result;
    }
    const std::vector<unsigned int> spirv = hlslToSpirv(source, *request, result.firstError);
    // Empty code is how hlslToSpirv reports failure, with firstError already filled in.
    if (spirv.empty()) {
        return result;
    }
    SpirvToGlslResult glsl = translateSpirvToGlsl(spirv, request->profile.stage);
    if (!glsl.succeeded) {
        result.firstError = request->name + ": " + glsl.error;
        return result;
    }
    result.succeeded = true;
    result.shader = std::move(glsl.shader);
    return result;
}

// Problems with the file itself are reported with its path as given, while the compiler sees only
// the file name: for shaders/sky.hlsl that is sky.hlsl.
ShaderCompileResult compileFile(const std::filesystem::path& file,
                                std::span<const ShaderMacro> macros, std::string_view entryPoint,
                                std::string_view profile) {
    ShaderCompileResult result;
    const std::string name = file.filename().string();
    std::error_code error;
    // This overload reports through the error code instead of throwing. It follows symbolic links,
    // so a link to a regular file is accepted.
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error || !std::filesystem::exists(status)) {
        result.firstError = file.string() + ": no such file";
        return result;
    }
    // Refused before opening, because a directory may open without complaint and a pipe could
    // block.
    if (!std::filesystem::is_regular_file(status)) {
        result.firstError = file.string() + ": not a regular file";
        return result;
    }
    // Binary mode keeps the bytes as they are on disk, with no newline translation.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        result.firstError = file.string() + ": cannot be opened for reading";
        return result;
    }
    // The extra parentheses keep this from being read as a function declaration.
    std::string source((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        result.firstError = file.string() + ": read error";
        return result;
    }
    return compileSource(source, name, macros, entryPoint, profile);
}

} // namespace

ShaderCompileResult compileHlslSource(std::string_view source, std::string_view sourceName,
                                      std::span<const ShaderMacro> macros,
                                      std::string_view entryPoint, std::string_view profile) {
    ShaderCompileResult result = compileSource(source, sourceName, macros, entryPoint, profile);
    // The message may quote names or source text with control characters in it. Cleaning it here
    // lets the inner steps build messages freely.
    if (!result.succeeded) {
        result.firstError = printableMessageLine(std::move(result.firstError));
    }
    return result;
}

ShaderCompileResult compileHlslFile(const std::filesystem::path& file,
                                    std::span<const ShaderMacro> macros,
                                    std::string_view entryPoint, std::string_view profile) {
    // Calls compileFile directly, which goes on to compileSource and not to compileHlslSource, so
    // a message is cleaned and shortened just once.
    ShaderCompileResult result = compileFile(file, macros, entryPoint, profile);
    if (!result.succeeded) {
        result.firstError = printableMessageLine(std::move(result.firstError));
    }
    return result;
}

} // namespace tinkerloom::platform
