/*
 * Runs a whole corpus through one backend on a single device and compares each verdict with the
 * expected one. The renderer supplies the device, so it has to be set up before the loop and
 * released after it.
 */
#include "shader_corpus_verdicts.hpp"

#include "render/renderer.hpp"
#include "render/shader_macros.hpp"
#include "tests/support/temporary_folder.hpp"

#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace tinkerloom::test {

void expectEveryVerdict(platform::GraphicsApi& api, platform::WindowHandle window,
                        const std::vector<CorpusFile>& corpus, std::string_view backendName) {
    support::ScopedWorkingDirectory directory;
    Renderer renderer(api);
    directory.write("shaders.fx", corpusFile(corpus, "shipped.fx").text);
    // A fatal assertion leaves the function here, so no file is tried without a device.
    ASSERT_EQ(createDeviceResources(renderer, window), 0) << renderer.shaderError;
    const std::vector<platform::ShaderMacro> macros = shaderMacros({.width = 640, .height = 480});
    for (const CorpusFile& file : corpus) {
        // Each text overwrites the same name, because expected refusals begin with "shaders.fx:".
        directory.write("shaders.fx", file.text);
        const std::string verdict =
            backendVerdict(api, renderer.device, directory.path() / "shaders.fx", macros);
        EXPECT_EQ(verdict, file.verdict) << file.name;
        std::cout << backendName << " " << file.name << ": " << verdict << "\n";
    }
    releaseDeviceResources(renderer);
}

} // namespace tinkerloom::test
