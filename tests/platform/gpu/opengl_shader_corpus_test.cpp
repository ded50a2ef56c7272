// The shader corpus on OpenGL: each file made into the Renderer's shaders as a resize makes
// them (tests/shader_corpus/, the same verdicts as d3d11_shader_corpus_test.cpp under Wine).
#include "gui_test_support.hpp"
#include "platform/gpu/opengl/opengl_graphics_api.hpp"
#include "render/renderer.hpp"
#include "shader_corpus.hpp"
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
    support::ScopedWorkingDirectory directory;
    const std::unique_ptr<QWindow> window = makeWindow();
    ASSERT_TRUE(window->isExposed());
    platform::OpenGlGraphicsApi api;
    Renderer renderer(api);
    for (const CorpusFile& file : corpus) {
        directory.write("shaders.fx", file.text);
        const std::int32_t status = createDeviceResources(renderer, {window.get()});
        const std::string verdict = status == 0 ? acceptedVerdict : renderer.shaderError;
        releaseDeviceResources(renderer);
        EXPECT_EQ(verdict, file.verdict) << file.name;
        std::cout << "OpenGL " << file.name << ": " << verdict << "\n";
    }
}

} // namespace
} // namespace tinkerloom::test
