// The shader corpus on Direct3D 11 (under Wine, Wine's HLSL compiler): each file made into the
// Renderer's shaders as a resize makes them (tests/shader_corpus/, the same verdicts as
// opengl_shader_corpus_test.cpp on Linux).
#include "picture.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"
#include "render/renderer.hpp"
#include "render/shader_macros.hpp"
#include "shader_corpus.hpp"
#include "shader_corpus_verdicts.hpp"
#include "test_window.hpp"
#include "tests/support/temporary_folder.hpp"

#include <gtest/gtest.h>
#include <iostream>

namespace tinkerloom::test {
namespace {

TEST(Direct3d11ShaderCorpus, EveryFileGetsItsVerdict) {
    const std::vector<CorpusFile> corpus = readShaderCorpus(TINKERLOOM_SHADER_CORPUS);
    ASSERT_GE(corpus.size(), 20u) << "the corpus at " << TINKERLOOM_SHADER_CORPUS;
    TestWindow window(640, 480);
    platform::Direct3d11GraphicsApi api;
    expectEveryVerdict(api, {window.handle()}, corpus, "Direct3D 11");
}

// What the accepted constructs compute under Wine's compiler (frac, step and ceil among them,
// which it lacks and the backend supplies): each file paints its picture green where all is as
// HLSL defines it.
TEST(Direct3d11ShaderCorpus, TheSelfCheckingFilesPaintGreen) {
    const std::vector<CorpusFile> corpus = readShaderCorpus(TINKERLOOM_SHADER_CORPUS);
    support::ScopedWorkingDirectory directory;
    TestWindow window(640, 480);
    platform::Direct3d11GraphicsApi api;
    Renderer renderer(api);
    for (const char* name : selfCheckingFiles) {
        SCOPED_TRACE(name);
        const CorpusFile file = corpusFile(corpus, name);
        ASSERT_FALSE(file.text.empty()) << "not in " << TINKERLOOM_SHADER_CORPUS;
        directory.write("shaders.fx", file.text);
        ASSERT_EQ(createDeviceResources(renderer, {window.handle()}), 0) << renderer.shaderError;
        // Wine shows a presentation a moment after Present returns.
        const contract::Picture shown = contract::steadyPicture([&] {
            forgetShownFrame(renderer);
            renderer.presentFrame(0);
            Sleep(100);
            Capture capture = captureClient(window.handle());
            return contract::Picture{capture.width, capture.height, std::move(capture.pixels)};
        });
        releaseDeviceResources(renderer);
        EXPECT_TRUE(contract::showsOnly(shown, 100, 100, 540, 380, 0x00FF00u));
    }
}

} // namespace
} // namespace tinkerloom::test
