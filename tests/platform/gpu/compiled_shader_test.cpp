// The bytes that stand for compiled code: what serialising makes, parsing takes back, and
// nothing else.
#include "platform/gpu/shader_compiler/compiled_shader.hpp"

#include <cstring>
#include <gtest/gtest.h>

namespace tinkerloom::platform {
namespace {

// A view, not a copy: the text must outlive the span, as the literals used here do.
std::span<const std::byte> bytes(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

TEST(CompiledShaderBytes, RoundTrip) {
    CompiledShader shader;
    shader.stage = ShaderStage::vertex;
    // The line breaks inside the GLSL show that it is read back by its stated length and not line
    // by line.
    shader.glsl = "#version 330\nvoid main() {}\n";
    // The second input has different numbers, 3 and 1, so an index and a location swapped on the
    // way would show.
    shader.vertexInputs = {{"POSITION", 0, 0}, {"TEXCOORD", 3, 1}};
    // -1 is the lowest sampler slot accepted; the malformed codes below include -2.
    shader.samplers = {{"tl_t0_s0", 0, 0}, {"tl_t5", 5, -1}};
    const std::vector<std::byte> code = serialiseCompiledShader(shader);
    const std::optional<CompiledShader> back = parseCompiledShader(code);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->stage, shader.stage);
    EXPECT_EQ(back->glsl, shader.glsl);
    // Must stop the test on a wrong count, since the next lines index the second element.
    ASSERT_EQ(back->vertexInputs.size(), 2u);
    EXPECT_EQ(back->vertexInputs[1].semanticName, "TEXCOORD");
    EXPECT_EQ(back->vertexInputs[1].semanticIndex, 3u);
    EXPECT_EQ(back->vertexInputs[1].location, 1u);
    ASSERT_EQ(back->samplers.size(), 2u);
    EXPECT_EQ(back->samplers[1].uniformName, "tl_t5");
    EXPECT_EQ(back->samplers[1].samplerSlot, -1);
}

class MalformedCodeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedCodeTest, IsRefused) {
    EXPECT_FALSE(parseCompiledShader(bytes(GetParam())).has_value()) << GetParam();
}

// Codes cut short, of another version or with a bad field. The length must match exactly: "glsl 5"
// before "abc" promises two bytes too many, and "glsl 1" leaves two over. The twenty nines do not
// fit in 64 bits, so an overflowing length must be refused and not wrapped. Names may be neither
// empty nor split by a space, which would shift the fields after them.
INSTANTIATE_TEST_SUITE_P(
    Codes, MalformedCodeTest,
    ::testing::Values("", "fake code vs_main vs_4_0\n", "tinkerloom compiled shader 2\n",
                      "tinkerloom compiled shader 1\n",
                      "tinkerloom compiled shader 1\nstage geometry\nglsl 0\n",
                      "tinkerloom compiled shader 1\nstage pixel\n",
                      "tinkerloom compiled shader 1\nstage pixel\nglsl 5\nabc",
                      "tinkerloom compiled shader 1\nstage pixel\nglsl 1\nabc",
                      "tinkerloom compiled shader 1\nstage pixel\nglsl -1\n",
                      "tinkerloom compiled shader 1\nstage pixel\nglsl 99999999999999999999\n",
                      "tinkerloom compiled shader 1\nstage vertex\ninput POSITION 0\nglsl 0\n",
                      "tinkerloom compiled shader 1\nstage vertex\ninput POS ITION 0 0\nglsl 0\n",
                      "tinkerloom compiled shader 1\nstage vertex\ninput  0 0 0\nglsl 0\n",
                      "tinkerloom compiled shader 1\nstage vertex\ninput P x 0\nglsl 0\n",
                      "tinkerloom compiled shader 1\nstage pixel\nsampler s 0 -2\nglsl 0\n",
                      "tinkerloom compiled shader 1\nstage pixel\nsampler s; 0 0\nglsl 0\n",
                      "tinkerloom compiled shader 1\nstage pixel\nuniform x\nglsl 0\n"));

// The least that parses: version, stage and a length of zero. Input and sampler lines may be left
// out, but the glsl line may not, as the malformed code ending after its stage shows.
TEST(CompiledShaderBytes, AnEmptyShaderWithNothingBoundIsValid) {
    const auto parsed =
        parseCompiledShader(bytes("tinkerloom compiled shader 1\nstage pixel\nglsl 0\n"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->glsl.empty());
}

} // namespace
} // namespace tinkerloom::platform
