// Creation and release of the Renderer's device objects, on the recording fake.
#include "fake_renderer_fixture.hpp"
#include "platform/system/executable_path.hpp"

#include <algorithm>
#include <cstring>
#include <gmock/gmock.h>

namespace tinkerloom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Runs createDeviceResources and releaseDeviceResources against a fake that records calls, then
// compares the record, the live object count and the bound state with what a case expects. Single
// tests cover complete creations, while ClientSizeTest repeats creation over client areas and
// FailingStepTest over one failing call per case. Whatever steers a creation (client rectangle,
// failCall, frame contents, shader file) has to be set before create(). Expected objects are
// listed by field name, and helpers sort them into field order or turn them into release labels.
// The status here differs from 0, success, and from 1, a shader failure, so a test can tell which
// one came back.
constexpr platform::GpuStatus injected = -1234;

// A new Renderer makes no graphics calls, so the frame can be filled and changed before a device
// exists. Palette entries 0 and 1 hold the off and on colours, and entry 200 stands as a sample of
// the grey entries.
TEST_F(FakeRendererTest, StartsWithNoDeviceObjectsAndAFilledFrameWithTheDefaultPalette) {
    EXPECT_TRUE(madeReferences(*renderer).empty());
    EXPECT_TRUE(std::all_of(renderer->frame.image.begin(), renderer->frame.image.end(),
                            [](std::uint32_t texel) { return texel == greyTexel(0); }));
    EXPECT_EQ(renderer->frame.palette[0], pixelOffColour);
    EXPECT_EQ(renderer->frame.palette[1], pixelOnColour);
    EXPECT_EQ(renderer->frame.palette[200], greyTexel(200));
    EXPECT_EQ(api.calls.size(), 0u);
}

// The two counts check different things: 21 references are set, and exactly 21 objects are alive.
// A temporary object that creation forgot to release would raise only the second count.
TEST_F(FakeRendererTest, ACompleteCreationMakesAndBindsEveryObject) {
    ASSERT_EQ(create(), 0);
    EXPECT_EQ(madeReferences(*renderer).size(), 21u);
    EXPECT_EQ(api.liveObjectCount(), 21); // the back buffer is kept for the copies into t2
    EXPECT_TRUE(renderer->shaderError.empty());

    const auto& bound = api.bound;
    EXPECT_EQ(bound.renderTarget, "render target");
    EXPECT_TRUE(bound.viewportSet);
    EXPECT_EQ(bound.viewport.width, 640.0f);
    EXPECT_EQ(bound.viewport.height, 480.0f);
    EXPECT_EQ(bound.viewport.topLeftX, 0.0f);
    EXPECT_EQ(bound.viewport.topLeftY, 0.0f);
    EXPECT_EQ(bound.viewport.minDepth, 0.0f);
    EXPECT_EQ(bound.viewport.maxDepth, 0.0f);
    EXPECT_EQ(bound.blendState, "blend state");
    EXPECT_EQ(bound.pixelShaderResources[0], "view of texture 256x192");
    EXPECT_EQ(bound.pixelShaderResources[1], "view of texture 256");
    EXPECT_EQ(bound.pixelShaderResources[2], ""); // bound at each draw
    EXPECT_EQ(bound.pixelShaderResources[3], ""); // nothing more
    EXPECT_EQ(bound.pixelShaderSampler, "sampler");
    EXPECT_EQ(bound.vertexShader, "vertex shader");
    EXPECT_EQ(bound.pixelShader, "pixel shader");
    EXPECT_EQ(bound.inputLayout, "input layout");
    // The buffer holds four vertices of 36 bytes, 4 * 36 = 144, which the triangle strip below
    // turns into the two triangles of a quad.
    EXPECT_EQ(bound.vertexBuffer, "buffer 144 bytes");
    EXPECT_EQ(bound.vertexStride, 36u);
    EXPECT_EQ(bound.vertexOffset, 0u);
    EXPECT_TRUE(bound.topologySet);
    EXPECT_EQ(bound.topology, platform::PrimitiveTopology::triangleStrip);
}

TEST_F(FakeRendererTest, TheObjectsAreMadeWithTheirDescriptions) {
    ASSERT_EQ(create(), 0);

    const platform::SwapChainDescription& swapChain = api.lastSwapChainDescription;
    EXPECT_EQ(swapChain.format, platform::PixelFormat::red8Green8Blue8Alpha8);
    EXPECT_EQ(swapChain.bufferCount, 1u);

    struct TextureCase {
        const char* label;
        platform::TextureDimension dimension;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The palette is a one-dimensional texture, so its expected height is 1 and its label carries
    // only the width.
    for (const TextureCase& expected :
         {TextureCase{"texture 256x192", platform::TextureDimension::twoD, 256, 192},
          TextureCase{"texture 256", platform::TextureDimension::oneD, 256, 1}}) {
        SCOPED_TRACE(expected.label);
        // Checked before the lookup below, because operator[] would add an empty description for a
        // missing label and the mismatches would then hide the real cause.
        ASSERT_TRUE(api.textureDescriptions.contains(expected.label));
        const platform::TextureDescription& texture = api.textureDescriptions[expected.label];
        EXPECT_EQ(texture.dimension, expected.dimension);
        EXPECT_EQ(texture.width, expected.width);
        EXPECT_EQ(texture.height, expected.height);
        EXPECT_EQ(texture.format, platform::PixelFormat::blue8Green8Red8Alpha8);
        const platform::ShaderResourceViewDescription& view =
            api.viewDescriptions[std::string("view of ") + expected.label];
        EXPECT_EQ(view.format, platform::PixelFormat::blue8Green8Red8Alpha8);
        EXPECT_EQ(view.dimension, expected.dimension);
    }

    EXPECT_EQ(api.lastSamplerDescription, platform::SamplerDescription::pointClamped);
    EXPECT_EQ(api.lastBlendDescription, platform::BlendDescription::sourceAlphaOver);

    const platform::BufferDescription& buffer = api.lastBufferDescription;
    EXPECT_EQ(buffer.byteWidth, 144u);
    // The size must match before memcmp runs, since memcmp would otherwise read past the end of a
    // shorter recorded buffer.
    ASSERT_EQ(api.lastBufferData.size(), sizeof(quadVertices));
    EXPECT_EQ(std::memcmp(api.lastBufferData.data(), quadVertices.data(), sizeof(quadVertices)), 0);

    // With appended offsets the fields follow each other without gaps: the position takes bytes 0
    // to 11, the texture coordinate 12 to 19 and the colour 20 to 35. That makes the stride of 36,
    // so a change to the vertex layout has to change both.
    EXPECT_THAT(api.lastInputLayout,
                ElementsAre("POSITION 0 float3 offset 0", "TEXCOORD 0 float2 offset append",
                            "COLOR 0 float4 offset append"));
}

// The frame is changed before create(), which uploads it as it stands at that moment. Pixel (255,
// 191) is the last column of the last row of the 256x192 image, so an upload that stops short or
// steps through rows wrongly shows up in the byte comparison.
TEST_F(FakeRendererTest, CreationTransfersTheFrameImageAndPalette) {
    putImagePixel(renderer->frame, 255, 191, 7);
    putImagePixel(renderer->frame, 3, 0, 1);
    renderer->frame.palette[7] = 0x80123456u;
    ASSERT_EQ(create(), 0);
    EXPECT_EQ(api.textureContents(renderer->imageTexture), bytesOf(renderer->frame.image));
    EXPECT_EQ(api.textureContents(renderer->paletteTexture), bytesOf(renderer->frame.palette));
}

// t2's copies take the back buffer's size and format, whatever the window, and are distinct.
TEST_F(FakeRendererTest, ThePresentedCopiesHaveTheBackBuffersSize) {
    // The second size is odd in both directions and differs from the fixture's usual 640x480, so a
    // copy with a fixed or rounded size would fail.
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{333, 251}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // On the first pass nothing has been made yet and this does nothing; on the second it
        // drops the 640x480 objects so that creation starts from empty references.
        releaseDeviceResources(*renderer);
        api.clientRect = {0, 0, width, height};
        ASSERT_EQ(create(), 0);
        const std::string label =
            "texture " + std::to_string(width) + "x" + std::to_string(height) + " copy target";
        EXPECT_EQ(platform::FakeGraphicsApi::label(renderer->presentedCopies[0]), label);
        EXPECT_EQ(platform::FakeGraphicsApi::label(renderer->presentedCopies[1]), label);
        // Both copies carry the same label because they have the same size, so only their
        // addresses can show that they are two objects.
        EXPECT_NE(renderer->presentedCopies[0].get(), renderer->presentedCopies[1].get());
        const platform::TextureDescription made = api.textureDescriptions.at(label);
        EXPECT_TRUE(made.copyTarget);
        EXPECT_EQ(made.format, platform::PixelFormat::red8Green8Blue8Alpha8);
        EXPECT_EQ(api.viewDescriptions.at("view of " + label).format, made.format);
    }
}

// The vertex shader is compiled first and the pixel shader second, both from one file. The
// failing-step cases depend on this order when they pick compile 1 or 2.
TEST_F(FakeRendererTest, BothEntryPointsOfTheWorkingDirectorysFileAreCompiled) {
    ASSERT_EQ(create(), 0);
    ASSERT_EQ(api.compiles.size(), 2u);
    const std::filesystem::path expected = directory.path() / "shaders.fx";
    EXPECT_EQ(api.compiles[0].file, expected);
    EXPECT_EQ(api.compiles[0].entryPoint, "vs_main");
    EXPECT_EQ(api.compiles[0].profile, "vs_4_0");
    EXPECT_EQ(api.compiles[1].file, expected);
    EXPECT_EQ(api.compiles[1].entryPoint, "ps_main");
    EXPECT_EQ(api.compiles[1].profile, "ps_4_0");
}

// --- The viewport and the macros ------------------------------------------------------------

struct ClientSizeCase {
    const char* name;
    platform::ClientRect client;
    // When true, the client rectangle cannot be read, and the expected size is the 320x240
    // fallback whatever the rectangle above holds.
    bool clientRectFails;
    float viewportWidth;
    float viewportHeight;
    // Macro definitions are compared as text with six decimals, so 640 has to arrive as
    // "640.000000".
    const char* viewW;
    const char* viewH;
    const char* aspect;
};

// Test names say which case failed; this keeps gtest from printing the bytes.
void PrintTo(const ClientSizeCase& value, std::ostream* out) {
    *out << value.name;
}

// FakeRendererTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ClientSizeTest : public FakeRendererTest,
                       public ::testing::WithParamInterface<ClientSizeCase> {};

// The viewport and the macros must come from the same measured size, or the shader would compute
// with other dimensions than the ones it draws into. Both compiles get the same three macros in
// the same order.
TEST_P(ClientSizeTest, ViewportAndMacrosFollowTheClientArea) {
    const ClientSizeCase& sizeCase = GetParam();
    api.clientRect = sizeCase.client;
    api.clientRectFails = sizeCase.clientRectFails;
    ASSERT_EQ(create(), 0);
    EXPECT_EQ(api.bound.viewport.width, sizeCase.viewportWidth);
    EXPECT_EQ(api.bound.viewport.height, sizeCase.viewportHeight);
    ASSERT_EQ(api.compiles.size(), 2u);
    for (const auto& compile : api.compiles) {
        SCOPED_TRACE(compile.entryPoint);
        ASSERT_EQ(compile.macros.size(), 3u);
        EXPECT_EQ(compile.macros[0].name, "VIEW_W");
        EXPECT_EQ(compile.macros[0].definition, sizeCase.viewW);
        EXPECT_EQ(compile.macros[1].name, "VIEW_H");
        EXPECT_EQ(compile.macros[1].definition, sizeCase.viewH);
        EXPECT_EQ(compile.macros[2].name, "ASPECT");
        EXPECT_EQ(compile.macros[2].definition, sizeCase.aspect);
    }
}

// Width and height are differences of the rectangle's edges: OffsetRectangle gives 810 - 10 = 800
// and 620 - 20 = 600, and 800 / 600 gives "1.333333". A height of zero yields an aspect of zero
// instead of a division by zero, and creation still succeeds for an empty client area.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ClientSizeTest,
    ::testing::Values(
        ClientSizeCase{"FailingClientRect",
                       {0, 0, 640, 480},
                       true,
                       320,
                       240,
                       "320.000000",
                       "240.000000",
                       "1.333333"},
        ClientSizeCase{"Client640x480",
                       {0, 0, 640, 480},
                       false,
                       640,
                       480,
                       "640.000000",
                       "480.000000",
                       "1.333333"},
        ClientSizeCase{"OffsetRectangle",
                       {10, 20, 810, 620},
                       false,
                       800,
                       600,
                       "800.000000",
                       "600.000000",
                       "1.333333"},
        ClientSizeCase{"Wide",
                       {0, 0, 1920, 1080},
                       false,
                       1920,
                       1080,
                       "1920.000000",
                       "1080.000000",
                       "1.777778"},
        ClientSizeCase{
            "Tall", {0, 0, 300, 700}, false, 300, 700, "300.000000", "700.000000", "0.428571"},
        ClientSizeCase{
            "ZeroHeight", {0, 0, 640, 0}, false, 640, 0, "640.000000", "0.000000", "0.000000"},
        ClientSizeCase{"Minimised", {0, 0, 0, 0}, false, 0, 0, "0.000000", "0.000000", "0.000000"}),
    [](const auto& suiteCase) { return std::string(suiteCase.param.name); });

// --- Every creation step failing in turn ---------------------------------------------------

struct FailingStepCase {
    const char* name;
    Call call;
    // Counts calls of this kind from 1, so createTexture with occurrence 2 fails the palette
    // texture after the image texture was made.
    int occurrence;
    // The injected status where creation passes it on, or 1 where compiling a shader or making a
    // shader object fails.
    std::int32_t expectedStatus;
    // Field names of the references still set after the failure, in any order, since inFieldOrder
    // sorts them before the comparison.
    std::vector<std::string> made;
};

// Test names say which case failed; this keeps gtest from printing the bytes.
void PrintTo(const FailingStepCase& value, std::ostream* out) {
    *out << value.name;
}

// Each case runs through the three TEST_P bodies below, each time with a new fake and a new
// Renderer, so a failure set up in one test cannot reach another.
class FailingStepTest : public FakeRendererTest,
                        public ::testing::WithParamInterface<FailingStepCase> {};

// These three come from a single call, so they are present together or not at all. The definition
// has to stay above allTextures, which copies it while the file's globals are initialised in
// order.
const std::vector<std::string> deviceTrio{"swapChain", "device", "context"};

// Takes the list by value, so the shared lists it is called with stay unchanged and the caller
// gets a longer copy.
std::vector<std::string> with(std::vector<std::string> list,
                              std::initializer_list<const char*> more) {
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

// Everything up to the shaders: the device, the quad, the blend state and the textures with
// their views.
const std::vector<std::string> allTextures =
    with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer", "blendState", "imageTexture",
                      "paletteTexture", "imageView", "paletteView", "presentedCopy0",
                      "presentedCopyView0", "presentedCopy1", "presentedCopyView1"});

// In the order of the Renderer's fields, as madeReferences lists them.
std::vector<std::string> inFieldOrder(std::vector<std::string> names) {
    // Must keep the same names and order as madeReferences; a new reference in the Renderer has to
    // be added to both, and to the release order below.
    static const std::vector<std::string> order{
        "swapChain",          "device",           "context",
        "backBuffer",         "renderTarget",     "vertexShader",
        "pixelShader",        "vertexBuffer",     "inputLayout",
        "blendState",         "imageTexture",     "imageView",
        "paletteTexture",     "paletteView",      "presentedCopy0",
        "presentedCopyView0", "presentedCopy1",   "presentedCopyView1",
        "samplerState",       "vertexShaderCode", "pixelShaderCode"};
    std::vector<std::string> sorted;
    // Walking the fixed order instead of the given names does the sorting. A name that is not in
    // the order is dropped, and a repeated one comes out once.
    for (const std::string& name : order) {
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            sorted.push_back(name);
        }
    }
    return sorted;
}

// The label each reference's object carries in the fake, in the order of release.
std::vector<std::string> releaseOrder(const std::vector<std::string>& made) {
    // Release order differs from field order: the pixel shader goes before the vertex shader, and
    // the blend state before the input layout. The labels of the copies contain 640x480, so this
    // table only fits the fixture's usual client area.
    static const std::vector<std::pair<std::string, std::string>> order{
        {"swapChain", "swap chain"},
        {"device", "device"},
        {"context", "context"},
        {"backBuffer", "back buffer"},
        {"renderTarget", "render target"},
        {"pixelShader", "pixel shader"},
        {"vertexShader", "vertex shader"},
        {"vertexBuffer", "buffer 144 bytes"},
        {"blendState", "blend state"},
        {"inputLayout", "input layout"},
        {"imageTexture", "texture 256x192"},
        {"imageView", "view of texture 256x192"},
        {"paletteTexture", "texture 256"},
        {"paletteView", "view of texture 256"},
        {"presentedCopy0", "texture 640x480 copy target"},
        {"presentedCopyView0", "view of texture 640x480 copy target"},
        {"presentedCopy1", "texture 640x480 copy target"},
        {"presentedCopyView1", "view of texture 640x480 copy target"},
        {"samplerState", "sampler"},
        {"vertexShaderCode", "code vs_main"},
        {"pixelShaderCode", "code ps_main"},
    };
    std::vector<std::string> released;
    for (const auto& [field, label] : order) {
        if (std::find(made.begin(), made.end(), field) != made.end()) {
            released.push_back("release " + label);
        }
    }
    return released;
}

// Keeps the recorded order and drops other calls, so that the result can be compared with
// releaseOrder.
std::vector<std::string> releases(const std::vector<std::string>& calls) {
    std::vector<std::string> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [](const std::string& call) { return call.starts_with("release "); });
    return found;
}

// A failed creation does not clean up after itself: the objects made so far stay in their
// references until releaseDeviceResources is called. Comparing the live count with the list also
// catches an object that no reference holds.
TEST_P(FailingStepTest, StopsWithTheStatusAndKeepsWhatWasMadeUntilTheRelease) {
    const FailingStepCase& step = GetParam();
    api.failCall(step.call, injected, step.occurrence);

    EXPECT_EQ(create(), step.expectedStatus);
    EXPECT_EQ(madeReferences(*renderer), inFieldOrder(step.made));
    // Nothing else is held.
    EXPECT_EQ(api.liveObjectCount(), static_cast<int>(step.made.size()));

    // Drops the calls made during creation, so the comparison below sees only the releases made by
    // releaseDeviceResources.
    clearRecords();
    releaseDeviceResources(*renderer);
    EXPECT_TRUE(madeReferences(*renderer).empty());
    EXPECT_EQ(api.liveObjectCount(), 0);
    EXPECT_EQ(releases(api.calls), releaseOrder(step.made));
}

// presentFrame has to cope with whatever a failed creation left behind. Even in the InputLayout
// case, where only that one reference is missing, nothing may be drawn.
TEST_P(FailingStepTest, PartialObjectsPresentWhatTheyCanAndDrawNothing) {
    const FailingStepCase& step = GetParam();
    api.failCall(step.call, injected, step.occurrence);
    create();
    clearRecords();
    // The counts are taken after creation and subtracted later, so only calls made by presentFrame
    // matter.
    const int drawsBefore = api.callCount(Call::draw);
    const int clearsBefore = api.callCount(Call::clearRenderTarget);

    renderer->presentFrame(1);
    const bool hasTarget = static_cast<bool>(renderer->renderTarget);
    EXPECT_EQ(api.callCount(Call::clearRenderTarget) - clearsBefore, hasTarget ? 1 : 0);
    EXPECT_EQ(api.callCount(Call::draw), drawsBefore);
    // A swap chain is enough for a presentation. In the BackBuffer case there is no render target,
    // so one frame is presented without a clear; in the DeviceAndSwapChain case nothing is
    // presented.
    ASSERT_EQ(api.presents.size(), renderer->swapChain ? 1u : 0u);
    if (!api.presents.empty()) {
        EXPECT_EQ(api.presents[0].syncInterval, 1u);
        EXPECT_EQ(api.presents[0].cleared, hasTarget);
        EXPECT_FALSE(api.presents[0].drawn);
    }

    const std::int32_t paletteStatus = renderer->uploadPalette();
    // Uploading the palette needs only the context and the texture. In the PaletteMap case the
    // injected failure was spent during creation, so this later upload succeeds; in the ImageMap
    // case the palette texture was never made and the status is not 0.
    if (renderer->context && renderer->paletteTexture) {
        EXPECT_EQ(paletteStatus, 0);
    } else {
        EXPECT_NE(paletteStatus, 0);
    }
}

// The injected failure hits a single occurrence, so the second create() gets past the same step
// without resetting the fake. The error text must be empty afterwards, so a message from the
// failed attempt may not survive a good one.
TEST_P(FailingStepTest, TheNextCreationAfterAReleaseIsComplete) {
    const FailingStepCase& step = GetParam();
    api.failCall(step.call, injected, step.occurrence);
    create();
    releaseDeviceResources(*renderer);
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(madeReferences(*renderer).size(), 21u);
    EXPECT_TRUE(renderer->shaderError.empty());
}

// The rows follow the order of creation. Textures count as image 1, palette 2 and copies 3 and 4;
// views count as image 1, palette 2 and first copy 3. Most steps stop creation at once, but the
// shader steps go in pairs: if one compile fails the other still leaves its code, though no shader
// object is made, and if one shader object fails the other is still made. Moving a step in the
// creation code means changing the lists of the rows after it.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailingStepTest,
    ::testing::Values(
        FailingStepCase{"DeviceAndSwapChain", Call::createDeviceAndSwapChain, 1, injected, {}},
        FailingStepCase{"BackBuffer", Call::getBackBuffer, 1, injected, deviceTrio},
        FailingStepCase{"RenderTargetView", Call::createRenderTargetView, 1, injected,
                        with(deviceTrio, {"backBuffer"})},
        FailingStepCase{"VertexBuffer", Call::createBuffer, 1, injected,
                        with(deviceTrio, {"backBuffer", "renderTarget"})},
        FailingStepCase{"BlendState", Call::createBlendState, 1, injected,
                        with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer"})},
        FailingStepCase{
            "ImageTexture", Call::createTexture, 1, injected,
            with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer", "blendState"})},
        FailingStepCase{"ImageMap", Call::mapDiscard, 1, injected,
                        with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer",
                                          "blendState", "imageTexture"})},
        FailingStepCase{"PaletteTexture", Call::createTexture, 2, injected,
                        with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer",
                                          "blendState", "imageTexture"})},
        FailingStepCase{"PaletteMap", Call::mapDiscard, 2, injected,
                        with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer",
                                          "blendState", "imageTexture", "paletteTexture"})},
        FailingStepCase{"ImageView", Call::createShaderResourceView, 1, injected,
                        with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer",
                                          "blendState", "imageTexture", "paletteTexture"})},
        FailingStepCase{
            "PaletteView", Call::createShaderResourceView, 2, injected,
            with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer", "blendState",
                              "imageTexture", "paletteTexture", "imageView"})},
        FailingStepCase{
            "PresentedCopy", Call::createTexture, 3, injected,
            with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer", "blendState",
                              "imageTexture", "paletteTexture", "imageView", "paletteView"})},
        FailingStepCase{"PresentedCopyView", Call::createShaderResourceView, 3, injected,
                        with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer",
                                          "blendState", "imageTexture", "paletteTexture",
                                          "imageView", "paletteView", "presentedCopy0"})},
        FailingStepCase{
            "SecondPresentedCopy", Call::createTexture, 4, injected,
            with(deviceTrio, {"backBuffer", "renderTarget", "vertexBuffer", "blendState",
                              "imageTexture", "paletteTexture", "imageView", "paletteView",
                              "presentedCopy0", "presentedCopyView0"})},
        FailingStepCase{"Sampler", Call::createSamplerState, 1, injected, allTextures},
        FailingStepCase{"VertexShaderCompile", Call::compileShaderFromFile, 1, 1,
                        with(allTextures, {"samplerState", "pixelShaderCode"})},
        FailingStepCase{"PixelShaderCompile", Call::compileShaderFromFile, 2, 1,
                        with(allTextures, {"samplerState", "vertexShaderCode"})},
        FailingStepCase{"VertexShader", Call::createVertexShader, 1, 1,
                        with(allTextures, {"samplerState", "vertexShaderCode", "pixelShaderCode",
                                           "pixelShader"})},
        FailingStepCase{"PixelShader", Call::createPixelShader, 1, 1,
                        with(allTextures, {"samplerState", "vertexShaderCode", "pixelShaderCode",
                                           "vertexShader"})},
        FailingStepCase{"InputLayout", Call::createInputLayout, 1, injected,
                        with(allTextures, {"samplerState", "vertexShaderCode", "pixelShaderCode",
                                           "vertexShader", "pixelShader"})}),
    [](const auto& suiteCase) { return std::string(suiteCase.param.name); });

// The second compile runs even when the first one fails, so both failures are set up here. The
// stored text starts with the file's name and must hold no line break.
TEST_F(FakeRendererTest, AFailedCompileKeepsTheFirstMessageOnOneLine) {
    api.failCall(Call::compileShaderFromFile, injected, 1);
    api.failCall(Call::compileShaderFromFile, injected, 2);
    EXPECT_EQ(create(), 1);
    EXPECT_EQ(renderer->shaderError, "shaders.fx: compile failure chosen by the test");
    EXPECT_EQ(renderer->shaderError.find('\n'), std::string::npos);
}

// The fixture's file is removed while its directory stays the working directory, so the lookup
// finds nothing there and has to fall back to the copy located relative to the executable.
TEST_F(FakeRendererTest, WithoutAFileInTheWorkingDirectoryTheInstalledCopyIsCompiled) {
    std::filesystem::remove(directory.path() / "shaders.fx");
    // The build tree keeps the shipped file where an installation does, seen from bin/, where
    // this test's executable is.
    const std::filesystem::path installed =
        (platform::executablePath().parent_path() / TINKERLOOM_DATA_FROM_EXECUTABLE / "shaders.fx")
            .lexically_normal();
    // Stops here with the path when the shipped file is absent from the build tree, so that this
    // is not mistaken for a failed creation.
    ASSERT_TRUE(std::filesystem::exists(installed)) << installed;
    EXPECT_EQ(create(), 0);
    ASSERT_EQ(api.compiles.size(), 2u);
    // Path equality compares the written elements and does not resolve them, which is why the
    // expected path was put into normal form first.
    EXPECT_EQ(api.compiles[0].file, installed);
    EXPECT_EQ(api.compiles[1].file, installed);
}

TEST_F(FakeRendererTest, TheShaderFileIsLookedUpAgainAtEveryCreation) {
    ASSERT_EQ(create(), 0);
    // Becomes the working directory until the end of this test, and being a local it is destroyed
    // before the fixture's own directory.
    ScopedWorkingDirectory elsewhere;
    elsewhere.write("shaders.fx", "vs_main ps_main");
    releaseDeviceResources(*renderer);
    // The record keeps growing across creations; without this the count below would be 4 instead
    // of 2.
    api.compiles.clear();
    ASSERT_EQ(create(), 0);
    ASSERT_EQ(api.compiles.size(), 2u);
    EXPECT_EQ(api.compiles[0].file, elsewhere.path() / "shaders.fx");
}

// The frame belongs to the Renderer and not to the device, so its picture and palette must outlive
// a release and be there for the next creation.
TEST_F(FakeRendererTest, ReleaseEmptiesEverythingInItsOrderAndLeavesTheFrame) {
    putImagePixel(renderer->frame, 10, 10, 1);
    const FrameImage before = renderer->frame;
    ASSERT_EQ(create(), 0);
    clearRecords();

    releaseDeviceResources(*renderer);

    // The whole record is compared, not just the releases, so releasing may make no other graphics
    // call in between. The copies' labels appear twice because both have the same size.
    EXPECT_THAT(
        api.calls,
        ElementsAre(
            "release swap chain", "release device", "release context", "release back buffer",
            "release render target", "release pixel shader", "release vertex shader",
            "release buffer 144 bytes", "release blend state", "release input layout",
            "release texture 256x192", "release view of texture 256x192", "release texture 256",
            "release view of texture 256", "release texture 640x480 copy target",
            "release view of texture 640x480 copy target", "release texture 640x480 copy target",
            "release view of texture 640x480 copy target", "release sampler",
            "release code vs_main", "release code ps_main"));
    EXPECT_TRUE(madeReferences(*renderer).empty());
    EXPECT_EQ(renderer->frame.image, before.image);
    EXPECT_EQ(renderer->frame.palette, before.palette);

    // The references are empty after the first release, so a second one finds nothing to let go
    // and no object is released twice.
    clearRecords();
    releaseDeviceResources(*renderer); // nothing left: nothing happens
    EXPECT_TRUE(api.calls.empty());
}

} // namespace
} // namespace tinkerloom::test
