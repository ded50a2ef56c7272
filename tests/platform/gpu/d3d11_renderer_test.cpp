// The Renderer on real Direct3D 11 (Wine's, over OpenGL, under Xvfb) in a real window, in what
// only this backend is asked (the picture every backend shows is the picture contract's); what
// the screen shows is read back.
#include "picture.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"
#include "platform/system/executable_path.hpp"
#include "render/renderer.hpp"
#include "test_window.hpp"
#include "tests/support/temporary_folder.hpp"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace tinkerloom::test {

using support::ScopedWorkingDirectory;
namespace {

std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The build keeps the shipped file beside the test programs, as beside tinkerloom.exe.
std::string shippedShaderText() {
    return readText(platform::executablePath().parent_path() / "shaders.fx");
}

class Direct3d11RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string shipped = shippedShaderText();
        ASSERT_FALSE(shipped.empty()) << "no shaders.fx beside the test program";
        directory = std::make_unique<ScopedWorkingDirectory>();
        directory->write("shaders.fx", shipped);
        window = std::make_unique<TestWindow>(640, 480);
        renderer = std::make_unique<Renderer>(api);
        ASSERT_EQ(createDeviceResources(*renderer, handle()), 0) << renderer->shaderError;
    }

    void TearDown() override {
        if (renderer) {
            releaseDeviceResources(*renderer);
        }
        renderer.reset();
        window.reset();
        directory.reset();
    }

    platform::WindowHandle handle() const { return {window->handle()}; }

    // What a resize does: everything released and made again for the new size.
    std::int32_t recreate() {
        releaseDeviceResources(*renderer);
        return createDeviceResources(*renderer, handle());
    }

    // Wine shows a presentation a moment after Present returns: the same frame is presented
    // again until the screen has shown the same picture three times in a row.
    contract::Picture presentAndCapture() {
        return contract::steadyPicture([&] {
            forgetShownFrame(*renderer);
            renderer->presentFrame(0);
            Sleep(100);
            Capture shown = captureClient(window->handle());
            return contract::Picture{shown.width, shown.height, std::move(shown.pixels)};
        });
    }

    // Each test has a backend of its own; declared first, it outlives the renderer that uses it.
    platform::Direct3d11GraphicsApi api;
    std::unique_ptr<ScopedWorkingDirectory> directory;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Renderer> renderer;
};

// The README's example: every second row of the window darker. It must compile with every
// compiler the program meets (Microsoft's, Wine's and glslang), so it keeps to what the
// smallest of them, Wine's, accepts.
TEST_F(Direct3d11RendererTest, TheReadmeScanlineExampleCompilesAndDarkensEveryOtherRow) {
    const std::string readme = readText(TINKERLOOM_SOURCE_DIR "/README.md");
    const std::size_t start = readme.find("```hlsl\n");
    ASSERT_NE(start, std::string::npos) << "no hlsl example in the README";
    const std::size_t end = readme.find("```", start + 8);
    ASSERT_NE(end, std::string::npos);
    const std::string example = readme.substr(start + 8, end - start - 8);
    std::string shaders = shippedShaderText();
    const std::size_t pixelShader = shaders.find("float4 ps_main");
    ASSERT_NE(pixelShader, std::string::npos);
    shaders = shaders.substr(0, pixelShader) + example;
    directory->write("shaders.fx", shaders);
    ASSERT_EQ(recreate(), 0) << renderer->shaderError;

    const contract::Picture shown = presentAndCapture();
    for (int row = 100; row < 110; ++row) {
        const std::uint32_t colour = shown.at(320, row);
        const bool darker = (row % 2) == 1;
        const int green = static_cast<int>((colour >> 8) & 0xFF);
        const int expectedGreen = darker ? static_cast<int>(143 * 0.7) : 143;
        EXPECT_LE(std::abs(green - expectedGreen), 1) << "row " << row << ": " << hexColour(colour);
    }
}

} // namespace
} // namespace tinkerloom::test
