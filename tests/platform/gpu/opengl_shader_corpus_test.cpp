// The shader corpus on OpenGL: each file made into the Renderer's shaders as a resize makes
// them (tests/shader_corpus/, the same verdicts as d3d11_shader_corpus_test.cpp under Wine).
#include "gui_test_support.hpp"
#include "picture.hpp"
#include "platform/gpu/opengl/opengl_graphics_api.hpp"
#include "render/renderer.hpp"
#include "render/shader_macros.hpp"
#include "shader_corpus.hpp"
#include "shader_corpus_verdicts.hpp"
#include "tests/support/temporary_folder.hpp"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <iostream>

namespace tinkerloom::test {
namespace {

TEST(OpenGlShaderCorpus, EveryFileGetsItsVerdict) {
    ASSERT_NE(QGuiApplication::instance(), nullptr)
        << "This test needs a display: DISPLAY is not set (the test command starts Xvfb).";
    const std::vector<CorpusFile> corpus = readShaderCorpus(TINKERLOOM_SHADER_CORPUS);
    ASSERT_GE(corpus.size(), 20u) << "the corpus at " << TINKERLOOM_SHADER_CORPUS;
    const std::unique_ptr<QWindow> window = makeWindow();
    ASSERT_TRUE(window->isExposed());
    platform::OpenGlGraphicsApi api;
    expectEveryVerdict(api, {window.get()}, corpus, "OpenGL");
}

// What the accepted constructs compute (frac, step and ceil among them, which the Direct3D 11
// backend supplies where Wine's compiler lacks them): each file paints its picture green where
// all is as HLSL defines it.
TEST(OpenGlShaderCorpus, TheSelfCheckingFilesPaintGreen) {
    ASSERT_NE(QGuiApplication::instance(), nullptr)
        << "This test needs a display: DISPLAY is not set (the test command starts Xvfb).";
    const std::vector<CorpusFile> corpus = readShaderCorpus(TINKERLOOM_SHADER_CORPUS);
    support::ScopedWorkingDirectory directory;
    const std::unique_ptr<QWindow> window = makeWindow();
    ASSERT_TRUE(window->isExposed());
    platform::OpenGlGraphicsApi api;
    Renderer renderer(api);
    for (const char* name : selfCheckingFiles) {
        SCOPED_TRACE(name);
        const CorpusFile file = corpusFile(corpus, name);
        ASSERT_FALSE(file.text.empty()) << "not in " << TINKERLOOM_SHADER_CORPUS;
        directory.write("shaders.fx", file.text);
        ASSERT_EQ(createDeviceResources(renderer, {window.get()}), 0) << renderer.shaderError;
        const QImage shown = contract::steadyPicture([&] {
            forgetShownFrame(renderer);
            renderer.presentFrame(0);
            processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
            return grabWindow(*window);
        });
        releaseDeviceResources(renderer);
        const RegionCheck check = checkRegion(shown, 100, 100, 540, 380, 0xFF00FF00u);
        EXPECT_GT(check.checked, 0);
        EXPECT_EQ(check.mismatches, 0) << check.first;
    }
}

} // namespace
} // namespace tinkerloom::test
