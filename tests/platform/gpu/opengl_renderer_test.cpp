// The Renderer on real OpenGL in a real window, in what only OpenGL does (the picture every
// backend shows is the picture contract's); what the X server shows is read back.
#include "gui_test_support.hpp"
#include "picture.hpp"
#include "platform/gpu/opengl/opengl_graphics_api.hpp"
#include "platform/gpu/present_pacing.hpp"
#include "render/renderer.hpp"
#include "tests/support/temporary_folder.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace tinkerloom::test {

using support::ScopedWorkingDirectory;
namespace {

constexpr std::uint32_t clearColour = 0xFF779274u; // RGB(119, 146, 116)

std::string shippedShaderText() {
    std::ifstream file(TINKERLOOM_SHIPPED_SHADER_FILE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class OpenGlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(QGuiApplication::instance(), nullptr)
            << "These tests need a display: DISPLAY is not set (the test command starts Xvfb "
               "when none is set).";
        directory = std::make_unique<ScopedWorkingDirectory>();
        directory->write("shaders.fx", shippedShaderText());
        window = makeWindow();
        ASSERT_TRUE(window->isExposed());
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

    platform::WindowHandle handle() const { return {window.get()}; }

    // What a resize does: everything released and made again for the new size.
    std::int32_t recreate() {
        releaseDeviceResources(*renderer);
        return createDeviceResources(*renderer, handle());
    }

    // Presents the frame until the X server shows it steadily, and what it shows.
    QImage presentAndGrab() {
        return contract::steadyPicture([&] {
            forgetShownFrame(*renderer);
            renderer->presentFrame(0);
            processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
            return grabWindow(*window);
        });
    }

    // The window pixel at the centre of a texel of the picture.
    static QPoint texelCentre(QSize windowSize, double texelX, double texelY) {
        const PictureRect picture = pictureRect(windowSize);
        return {static_cast<int>(std::floor(picture.left + (texelX + 0.5) * picture.width / 256)),
                static_cast<int>(std::floor(picture.top + (texelY + 0.5) * picture.height / 192))};
    }

    std::unique_ptr<ScopedWorkingDirectory> directory;
    platform::OpenGlGraphicsApi api;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<Renderer> renderer;
};

#define EXPECT_REGION(image, left, top, right, bottom, colour)                                     \
    do {                                                                                           \
        const RegionCheck check = checkRegion(image, left, top, right, bottom, colour);            \
        EXPECT_GT(check.checked, 0);                                                               \
        EXPECT_EQ(check.mismatches, 0) << check.first;                                             \
    } while (false)

// --- The shader file at a re-creation -------------------------------------------------------

TEST_F(OpenGlRendererTest, AShaderWhoseInputsTheQuadCannotFeedIsRefused) {
    directory->write("shaders.fx", R"(
float4 vs_main(float3 position : POSITION, float3 normal : NORMAL) : SV_Position {
    return float4(position + normal, 1);
}
float4 ps_main() : SV_Target { return 1; }
)");
    // The check that every backend runs first refuses it, before any layout is made.
    EXPECT_NE(recreate(), 0);
    EXPECT_EQ(renderer->shaderError,
              "shaders.fx:2: vs_main is given POSITION, TEXCOORD0 and COLOR0, not NORMAL0");
    EXPECT_REGION(presentAndGrab(), 0, 0, window->width(), window->height(), clearColour);
}

// --- Presentation pacing --------------------------------------------------------------------

TEST_F(OpenGlRendererTest, SyncIntervalsOneAndTwoHoldTheCallerToOneFramePerOneOrTwoPeriods) {
    const double period = 1.0 / window->screen()->refreshRate();
    const int framesInFlight = platform::PresentPacer::defaultFramesInFlight;
    struct Case {
        std::uint8_t interval;
        int frames;
    };
    for (const Case pacing : {Case{1, 20}, Case{2, 15}}) {
        const auto start = std::chrono::steady_clock::now();
        renderer->presentFrame(pacing.interval); // shown at once, or queued behind the last case
        for (int frame = 0; frame < pacing.frames; ++frame) {
            renderer->presentFrame(pacing.interval);
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The queue takes three frames without holding the caller; every further frame waits
        // for one to be shown, N periods after the one before.
        EXPECT_GE(elapsed, ((pacing.frames - framesInFlight) * pacing.interval) * period - 0.001)
            << "interval " << int(pacing.interval) << ": " << pacing.frames << " frames in "
            << elapsed * 1000 << " ms at " << 1 / period << " Hz";
    }
}

// --- Windows the layer cannot use -----------------------------------------------------------

TEST_F(OpenGlRendererTest, WindowsWithoutAnOpenGlSurfaceAreRefused) {
    releaseDeviceResources(*renderer);
    const auto raster = makeWindow({.size = {200, 150}, .openGlSurface = false});
    const auto hidden = makeWindow({.size = {200, 150}, .show = false});
    struct Case {
        const char* name;
        platform::WindowHandle window;
    };
    // No window at all is refused on every backend (the picture contract).
    for (const Case refused :
         {Case{"raster window", {raster.get()}}, Case{"never shown", {hidden.get()}}}) {
        EXPECT_EQ(createDeviceResources(*renderer, refused.window), platform::gpuNoWindow)
            << refused.name;
        EXPECT_FALSE(renderer->device) << refused.name;
        releaseDeviceResources(*renderer);
    }
}

TEST_F(OpenGlRendererTest, AWindowWithQtsDefaultFormatWorksToo) {
    releaseDeviceResources(*renderer);
    window = makeWindow({.layerFormat = false});
    ASSERT_EQ(createDeviceResources(*renderer, handle()), 0) << renderer->shaderError;
    putImagePixel(renderer->frame, 255, 191, 1);
    const QImage shown = presentAndGrab();
    EXPECT_EQ(hexColour(shown.pixel(texelCentre(shown.size(), 255, 191))),
              hexColour(pixelOnColour));
    EXPECT_EQ(hexColour(shown.pixel(texelCentre(shown.size(), 0, 0))), hexColour(pixelOffColour));
}

TEST_F(OpenGlRendererTest, TheWindowMayGoBeforeTheDeviceObjects) {
    window.reset();
    renderer->presentFrame(0);               // nothing to show on: nothing happens
    EXPECT_EQ(renderer->uploadPalette(), 0); // on a surface of its own
    releaseDeviceResources(*renderer);
}

} // namespace
} // namespace tinkerloom::test
