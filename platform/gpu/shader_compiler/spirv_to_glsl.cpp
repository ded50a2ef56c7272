/*
 * Turns SPIR-V into GLSL through SPIRV-Cross's C interface and fills in the reflection a backend
 * needs to bind it. translateSpirvToGlsl drives one context through parsing, interface naming,
 * texture pairing, options and compilation, stopping at the first step that fails. The helpers
 * change names and decorations inside the compiler object, so they have to run before the compile
 * call that writes the text. As they go they record vertex inputs and sampler pairs in the
 * CompiledShader. A message reported by the library goes through a callback into the result's
 * error string and takes precedence over the fixed text of the failed step.
 */
#include "platform/gpu/shader_compiler/spirv_to_glsl.hpp"

#include <cctype>
#include <cstdint>
#include <memory>
#include <spirv_cross_c.h>
#include <string_view>

namespace tinkerloom::platform {

namespace {

// SPV_GOOGLE_hlsl_functionality1 keeps the semantic as a decoration string.
constexpr SpvDecoration semanticDecoration = static_cast<SpvDecoration>(5635);

// The context owns what SPIRV-Cross allocates from it: the parsed module, the compiler, the
// resource lists and the returned strings. This one call frees them all, so none of their pointers
// may be used afterwards.
struct ContextDeleter {
    void operator()(spvc_context_s* context) const { spvc_context_destroy(context); }
};
using ContextHandle = std::unique_ptr<spvc_context_s, ContextDeleter>;

// `userData` is the result's error string. Later messages are dropped once it holds text, and a
// null message leaves it as it was.
void rememberFirstError(void* userData, const char* message) {
    auto* error = static_cast<std::string*>(userData);
    if (error->empty() && message != nullptr) {
        *error = message;
    }
}

// Cuts at the first line break of either kind: "bad id\r\nmore" becomes "bad id".
std::string oneLine(std::string text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) {
        text.resize(end);
    }
    return text;
}

std::string semanticOf(spvc_compiler compiler, const spvc_reflected_resource& resource) {
    const char* semantic =
        spvc_compiler_get_decoration_string(compiler, resource.id, semanticDecoration);
    if (semantic != nullptr && semantic[0] != '\0') {
        return semantic;
    }
    // Without a semantic decoration the variable's own name stands in, and splitSemantic then
    // takes it apart in the same way.
    return resource.name != nullptr ? resource.name : "";
}

// Keeps letters and digits and puts an underscore for any other character, so "input.uv" becomes
// "input_uv". The cast matters because isalnum is undefined for negative char values.
std::string identifierFrom(std::string_view text) {
    std::string name;
    for (const char c : text) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// The span views memory that the library owns and copies nothing, so it is valid only while the
// context lives. On failure `list` is left untouched.
bool resourceList(spvc_resources resources, spvc_resource_type type,
                  std::span<const spvc_reflected_resource>& list) {
    const spvc_reflected_resource* items = nullptr;
    std::size_t count = 0;
    if (spvc_resources_get_resource_list_for_type(resources, type, &items, &count) !=
        SPVC_SUCCESS) {
        return false;
    }
    list = std::span<const spvc_reflected_resource>(items, count);
    return true;
}

// Names every varying after its semantic and drops its location.
void nameVaryingsBySemantic(spvc_compiler compiler, std::span<const spvc_reflected_resource> list) {
    for (const spvc_reflected_resource& resource : list) {
        const SplitSemantic semantic = splitSemantic(semanticOf(compiler, resource));
        const std::string name =
            "tl_" + identifierFrom(semantic.name) + std::to_string(semantic.index);
        // "COLOR" gives "tl_COLOR0" and "TEXCOORD1" gives "tl_TEXCOORD1". Vertex outputs and the
        // other stage's inputs both pass through here, which is what makes their names agree.
        spvc_compiler_set_name(compiler, resource.id, name.c_str());
        spvc_compiler_unset_decoration(compiler, resource.id, SpvDecorationLocation);
    }
}

} // namespace

// Walks back over the trailing digits, then upper-cases what precedes them. For "Texcoord12"
// `digits` stops at 8, the name is "TEXCOORD", and the index grows from 1 to 1 * 10 + 2 = 12.
// Digits inside the name stay there, and text without trailing digits keeps index 0.
SplitSemantic splitSemantic(std::string_view semantic) {
    std::size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) {
        --digits;
    }
    SplitSemantic split;
    for (std::size_t i = 0; i < digits; ++i) {
        split.name += static_cast<char>(std::toupper(static_cast<unsigned char>(semantic[i])));
    }
    const std::string_view index = semantic.substr(digits);
    for (const char c : index.substr(0, 9)) { // at most nine digits: no overflow
        split.index = split.index * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return split;
}

namespace {

// Vertex inputs get locations in order and are reported by semantic; the varyings between
// the stages take their semantics' names, so that the two stages match by name. False when
// the lists cannot be read.
bool bindStageInterface(spvc_compiler compiler, spvc_resources resources, ShaderStage stage,
                        CompiledShader& shader) {
    std::span<const spvc_reflected_resource> inputs;
    std::span<const spvc_reflected_resource> outputs;
    if (!resourceList(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, inputs) ||
        !resourceList(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, outputs)) {
        return false;
    }
    if (stage == ShaderStage::vertex) {
        // Locations count up from 0 in the order of the library's list. Each is both written into
        // the shader and reported with its semantic, so the two must stay equal for vertex data to
        // reach the right input.
        std::uint32_t location = 0;
        for (const spvc_reflected_resource& input : inputs) {
            const SplitSemantic semantic = splitSemantic(semanticOf(compiler, input));
            spvc_compiler_set_decoration(compiler, input.id, SpvDecorationLocation, location);
            shader.vertexInputs.push_back({semantic.name, semantic.index, location});
            ++location;
        }
        nameVaryingsBySemantic(compiler, outputs);
    } else {
        // Only the inputs are renamed here; this stage's outputs do not meet another shader stage
        // and keep their names and locations.
        nameVaryingsBySemantic(compiler, inputs);
    }
    return true;
}

// HLSL's separate textures and samplers become GLSL's combined samplers, each named after
// its texture and sampler registers (tl_t0_s0) so that the backend can bind it. False when
// they cannot be combined.
bool combineTexturesAndSamplers(spvc_compiler compiler, CompiledShader& shader) {
    // A texture fetched without a sampler still needs a partner in a combined sampler, and the
    // dummy is that partner. It has to be built before the combined samplers are. The id stays 0
    // when the shader needs none.
    spvc_variable_id dummySampler = 0;
    if (spvc_compiler_build_dummy_sampler_for_combined_images(compiler, &dummySampler) !=
            SPVC_SUCCESS ||
        spvc_compiler_build_combined_image_samplers(compiler) != SPVC_SUCCESS) {
        return false;
    }
    const spvc_combined_image_sampler* combined = nullptr;
    std::size_t combinedCount = 0;
    if (spvc_compiler_get_combined_image_samplers(compiler, &combined, &combinedCount) !=
        SPVC_SUCCESS) {
        return false;
    }
    for (const spvc_combined_image_sampler& pair :
         std::span<const spvc_combined_image_sampler>(combined, combinedCount)) {
        ShaderSamplerBinding binding;
        binding.textureSlot =
            spvc_compiler_get_decoration(compiler, pair.image_id, SpvDecorationBinding);
        binding.uniformName = "tl_t" + std::to_string(binding.textureSlot);
        // A real sampler adds its register to the name: texture 2 with sampler 1 gives "tl_t2_s1".
        // With the dummy the name stays "tl_t2" and samplerSlot keeps its default, as there is no
        // register to report.
        if (dummySampler == 0 || pair.sampler_id != dummySampler) {
            binding.samplerSlot = static_cast<std::int32_t>(
                spvc_compiler_get_decoration(compiler, pair.sampler_id, SpvDecorationBinding));
            binding.uniformName += "_s" + std::to_string(binding.samplerSlot);
        }
        spvc_compiler_set_name(compiler, pair.combined_id, binding.uniformName.c_str());
        // GLSL 3.30 has no binding layout of its own, so the name and the recorded slots carry the
        // binding from here on.
        spvc_compiler_unset_decoration(compiler, pair.combined_id, SpvDecorationBinding);
        spvc_compiler_unset_decoration(compiler, pair.combined_id, SpvDecorationDescriptorSet);
        shader.samplers.push_back(std::move(binding));
    }
    return true;
}

// GLSL 3.30 for a desktop core context. False when the options are refused.
bool setGlslOptions(spvc_compiler compiler) {
    spvc_compiler_options options = nullptr;
    if (spvc_compiler_create_compiler_options(compiler, &options) != SPVC_SUCCESS) {
        return false;
    }
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION,
                                   SPVC_FALSE);
    // Constant buffers come out as plain uniforms instead of uniform blocks, so their values are
    // set as uniforms and not through buffer objects.
    spvc_compiler_options_set_bool(
        options, SPVC_COMPILER_OPTION_GLSL_EMIT_UNIFORM_BUFFER_AS_PLAIN_UNIFORMS, SPVC_TRUE);
    // Depth runs from 0 to 1 in the shaders' convention and from -1 to 1 in OpenGL's.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_FIXUP_DEPTH_CONVENTION, SPVC_TRUE);
    // The settings above only fill the options object; this call makes the compiler use them.
    return spvc_compiler_install_compiler_options(compiler, options) == SPVC_SUCCESS;
}

} // namespace

SpirvToGlslResult translateSpirvToGlsl(std::span<const unsigned int> spirv, ShaderStage stage) {
    SpirvToGlslResult result;
    spvc_context rawContext = nullptr;
    if (spvc_context_create(&rawContext) != SPVC_SUCCESS) {
        result.error = "SPIRV-Cross could not start";
        return result;
    }
    ContextHandle context(rawContext);
    // The library keeps the address of result.error. `result` is declared before `context` and so
    // is destroyed after it, which keeps that address valid for as long as the context can report.
    spvc_context_set_error_callback(rawContext, rememberFirstError, &result.error);

    // Prefers the library's own message and uses `what` only when none arrived. It returns a copy
    // of `result`, captured by reference.
    auto fail = [&result](const char* what) {
        result.error = oneLine(result.error.empty() ? std::string(what) : result.error);
        result.succeeded = false;
        return result;
    };

    spvc_parsed_ir ir = nullptr;
    // The length is counted in 32-bit words, not bytes.
    if (spvc_context_parse_spirv(rawContext, reinterpret_cast<const SpvId*>(spirv.data()),
                                 spirv.size(), &ir) != SPVC_SUCCESS) {
        return fail("the SPIR-V could not be read");
    }
    spvc_compiler compiler = nullptr;
    // The compiler takes over `ir` here, so it must not be used again after this call.
    if (spvc_context_create_compiler(rawContext, SPVC_BACKEND_GLSL, ir,
                                     SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) != SPVC_SUCCESS) {
        return fail("no GLSL compiler for the SPIR-V");
    }
    spvc_resources resources = nullptr;
    if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) {
        return fail("the shader's resources could not be listed");
    }
    if (!bindStageInterface(compiler, resources, stage, result.shader)) {
        return fail("the shader's inputs could not be listed");
    }
    if (!combineTexturesAndSamplers(compiler, result.shader)) {
        return fail("textures and samplers could not be combined");
    }
    if (!setGlslOptions(compiler)) {
        return fail("the GLSL options were refused");
    }
    const char* source = nullptr;
    if (spvc_compiler_compile(compiler, &source) != SPVC_SUCCESS || source == nullptr) {
        return fail("the SPIR-V could not be turned into GLSL");
    }
    result.shader.stage = stage;
    // Copies the text, since `source` points into memory that goes with the context on return.
    result.shader.glsl = source;
    // The callback may have stored a message though no step failed; a success carries no error.
    result.error.clear();
    result.succeeded = true;
    return result;
}

} // namespace tinkerloom::platform
