// The Renderer on real OpenGL in a real window; what the X server shows is read back.
#include "gui_test_support.hpp"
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
#include <random>
#include <sstream>

namespace tinkerloom::test {

using support::ScopedWorkingDirectory;
namespace {

using ::testing::HasSubstr;

// Drives the Renderer through its public calls on an OpenGL window and compares pixels grabbed
// from that window with colours worked out from the frame's indices and palette. The fixture
// writes a shader file into a temporary working directory, opens a window and creates the device
// objects; a test then changes renderer->frame, the file or the window and presents. Image writes
// show at the next presentFrame, whereas palette writes wait for uploadPalette or a new creation.
// A changed window size or shader file takes effect through recreate(), which releases before it
// creates. Expected positions come from pictureRect, so the tests share one idea of where the
// picture lies.
constexpr std::uint32_t clearColour = 0xFF779274u; // RGB(119, 146, 116)

// Reads the whole file through its stream buffer, line ends included. The tests write this text
// into their own working directory, so they can spoil and mend that copy without touching the file
// it came from.
std::string shippedShaderText() {
    std::ifstream file(TINKERLOOM_SHIPPED_SHADER_FILE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Opaque random colours in every palette entry, and in every texel the index that
// `indexAt(x, y)` gives.
template <typename IndexAt>
void fillFrame(FrameImage& frame, std::uint32_t paletteSeed, IndexAt indexAt) {
    // The fixed seed gives the same colours on every run, so a failure can be repeated. Alpha is
    // forced to 0xFF because the picture is blended over the clear colour by its alpha, and a
    // lower value would mix the two. Only the frame in memory changes here; callers must still
    // call uploadPalette before the new colours show.
    std::mt19937 random(paletteSeed);
    for (std::uint32_t& entry : frame.palette) {
        entry = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    for (int y = 0; y < imageHeight; ++y) {
        for (int x = 0; x < imageWidth; ++x) {
            putImagePixel(frame, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                          static_cast<std::uint8_t>(indexAt(x, y)));
        }
    }
}

class OpenGlRendererTest : public ::testing::Test {
protected:
    // The order matters: the shader file must lie in the working directory before
    // createDeviceResources looks for it, and the window must be exposed because a window that was
    // never shown is refused. A failed ASSERT here skips the test body, but TearDown still runs.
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
        // The renderer is null when SetUp stopped at an earlier ASSERT. Otherwise the device
        // objects go first, while their window still exists, then the renderer, the window and
        // last the working directory.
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
        // The frame belongs to the Renderer and is not among the device objects, so image and
        // palette survive the release and the creation transfers them again. The status returned
        // is that of the creation alone.
        releaseDeviceResources(*renderer);
        return createDeviceResources(*renderer, handle());
    }

    QImage presentAndGrab() {
        // Sync interval 0 presents without waiting for a blank, which keeps the many grabs quick.
        renderer->presentFrame(0);
        return grabWindow(*window);
    }

    // The window pixel at the centre of a texel of the picture.
    static QPoint texelCentre(QSize windowSize, double texelX, double texelY) {
        // Adding 0.5 aims at the middle of the texel, away from edges where scaling could pick the
        // neighbour. With a picture of 640 x 480 at the window's origin a texel is 2.5 pixels
        // wide, so texelX 10 gives 10.5 * 2.5 = 26.25, which is pixel 26.
        const PictureRect picture = pictureRect(windowSize);
        return {static_cast<int>(std::floor(picture.left + (texelX + 0.5) * picture.width / 256)),
                static_cast<int>(std::floor(picture.top + (texelY + 0.5) * picture.height / 192))};
    }

    std::unique_ptr<ScopedWorkingDirectory> directory;
    platform::OpenGlGraphicsApi api;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<Renderer> renderer;
};

// Checks that a region holds one colour only. The test on checked makes an empty region fail;
// otherwise wrong bounds would pass with nothing compared. Each argument is used once, so a call
// such as presentAndGrab() may stand in for the image.
#define EXPECT_REGION(image, left, top, right, bottom, colour)                                     \
    do {                                                                                           \
        const RegionCheck check = checkRegion(image, left, top, right, bottom, colour);            \
        EXPECT_GT(check.checked, 0);                                                               \
        EXPECT_EQ(check.mismatches, 0) << check.first;                                             \
    } while (false)

// --- The picture's place in windows of any size -------------------------------------------

TEST_F(OpenGlRendererTest, AfterAResetThePictureShowsPixelOffAndTheClearColourAroundIt) {
    // Sizes wider and taller than 4:3, exactly 4:3, and odd ones.
    for (const QSize size : {QSize(640, 480), QSize(800, 480), QSize(640, 600), QSize(1000, 400),
                             QSize(333, 251), QSize(1024, 768)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        ASSERT_TRUE(resizeWindow(*window, size));
        ASSERT_EQ(recreate(), 0) << renderer->shaderError;
        const QImage shown = presentAndGrab();
        ASSERT_EQ(shown.size(), size);

        const PictureRect picture = pictureRect(size);
        // The bounds are drawn in by a pixel beyond rounding, because pixels on the picture's edge
        // may fall to either side. With picture.left 80 and width 640, the inner region runs from
        // 81 to 719, and the side strips below end at 79 and begin at 721.
        const int left = static_cast<int>(std::ceil(picture.left)) + 1;
        const int top = static_cast<int>(std::ceil(picture.top)) + 1;
        const int right = static_cast<int>(std::floor(picture.left + picture.width)) - 1;
        const int bottom = static_cast<int>(std::floor(picture.top + picture.height)) - 1;
        EXPECT_REGION(shown, left, top, right, bottom, pixelOffColour);
        // Strips are checked only where the border is wide enough to hold one. With picture.left 0
        // the strip would end at 1 - 2 = -1, an empty region that EXPECT_REGION counts as a
        // failure.
        if (picture.left >= 2) {
            EXPECT_REGION(shown, 0, 0, left - 2, size.height(), clearColour);
            EXPECT_REGION(shown, right + 2, 0, size.width(), size.height(), clearColour);
        }
        if (picture.top >= 2) {
            EXPECT_REGION(shown, 0, 0, size.width(), top - 2, clearColour);
            EXPECT_REGION(shown, 0, bottom + 2, size.width(), size.height(), clearColour);
        }
    }
}

// One lit pixel in a window of the given size. The 64 x 32 lores grid covers the whole picture,
// since 64 * 4 = 256 texels and 32 * 6 = 192.
struct LitPixelCase {
    int windowWidth;
    int windowHeight;
    int x; // lores pixel, 0 to 63
    int y; // 0 to 31
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LitPixelCase. Without it a failure would print the bytes of the struct.
void PrintTo(const LitPixelCase& value, std::ostream* out) {
    *out << value.windowWidth << "x" << value.windowHeight << " pixel " << value.x << ", "
         << value.y;
}

class OpenGlLitPixelTest : public OpenGlRendererTest,
                           public ::testing::WithParamInterface<LitPixelCase> {};

// The pixel is written after recreate() and no palette is uploaded, so the block can reach the
// window only through the image transfer in presentFrame. Its colour comes from entry 1 of the
// default palette, which the creation has already transferred.
TEST_P(OpenGlLitPixelTest, ALitLoresPixelShowsPixelOnInItsScaledBlock) {
    const LitPixelCase& lit = GetParam();
    const QSize size(lit.windowWidth, lit.windowHeight);
    ASSERT_TRUE(resizeWindow(*window, size));
    ASSERT_EQ(recreate(), 0) << renderer->shaderError;
    // A lores pixel is a block of 4 x 6 texels holding index 1.
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 4; ++column) {
            putImagePixel(renderer->frame, static_cast<std::uint16_t>(lit.x * 4 + column),
                          static_cast<std::uint16_t>(lit.y * 6 + row), 1);
        }
    }
    const QImage shown = presentAndGrab();

    const PictureRect picture = pictureRect(size);
    // For pixel 10, 5 and a picture filling 640 x 480, both texel sizes are 2.5. The block then
    // spans 100 to 110 across and 75 to 90 down, and the checked inside is 101 to 109 by 76 to 89.
    // The doubles are kept until the end because texels need not be whole pixels wide.
    const double texelWidth = picture.width / 256;
    const double texelHeight = picture.height / 192;
    const double blockLeft = picture.left + lit.x * 4 * texelWidth;
    const double blockTop = picture.top + lit.y * 6 * texelHeight;
    const double blockRight = blockLeft + 4 * texelWidth;
    const double blockBottom = blockTop + 6 * texelHeight;
    const int innerLeft = static_cast<int>(std::ceil(blockLeft)) + 1;
    const int innerTop = static_cast<int>(std::ceil(blockTop)) + 1;
    const int innerRight = static_cast<int>(std::floor(blockRight)) - 1;
    const int innerBottom = static_cast<int>(std::floor(blockBottom)) - 1;
    EXPECT_REGION(shown, innerLeft, innerTop, innerRight, innerBottom, pixelOnColour);

    // Its neighbours inside the picture stay dark.
    const QPoint neighbours[] = {
        {static_cast<int>(blockLeft) - 2, static_cast<int>((blockTop + blockBottom) / 2)},
        {static_cast<int>(blockRight) + 2, static_cast<int>((blockTop + blockBottom) / 2)},
        {static_cast<int>((blockLeft + blockRight) / 2), static_cast<int>(blockTop) - 2},
        {static_cast<int>((blockLeft + blockRight) / 2), static_cast<int>(blockBottom) + 2}};
    // Each point lies two pixels outside the middle of one side of the block. For a block on the
    // picture's edge some of them fall into the border or outside the window, as at lores pixel 0,
    // 0 where the left one has x = -2, so those are skipped before the image is read.
    for (const QPoint point : neighbours) {
        if (point.x() > picture.left + 1 && point.x() < picture.left + picture.width - 1 &&
            point.y() > picture.top + 1 && point.y() < picture.top + picture.height - 1) {
            EXPECT_EQ(hexColour(shown.pixel(point)), hexColour(pixelOffColour))
                << "at " << point.x() << ", " << point.y();
        }
    }
}

// The cases reach all four corners of the lores grid and two pixels further inside, in 4:3, wide
// and tall windows, so a flipped axis or a wrong offset shows up in at least one of them.
INSTANTIATE_TEST_SUITE_P(
    Blocks, OpenGlLitPixelTest,
    ::testing::Values(LitPixelCase{640, 480, 0, 0}, LitPixelCase{640, 480, 63, 31},
                      LitPixelCase{640, 480, 10, 5}, LitPixelCase{1280, 960, 32, 16},
                      LitPixelCase{900, 480, 0, 31}, LitPixelCase{400, 700, 63, 0}),
    [](const auto& suiteCase) {
        // Test names may hold only letters, digits and underscores and must differ within the
        // suite. Size and pixel together do that, as in Window640x480Pixel10_5.
        const LitPixelCase& lit = suiteCase.param;
        return "Window" + std::to_string(lit.windowWidth) + "x" + std::to_string(lit.windowHeight) +
               "Pixel" + std::to_string(lit.x) + "_" + std::to_string(lit.y);
    });

// --- The palette ---------------------------------------------------------------------------

TEST_F(OpenGlRendererTest, APaletteChangeShowsAfterUploadPaletteAndNotBefore) {
    putImagePixel(renderer->frame, 128, 96, 1);
    const QPoint dark = texelCentre(window->size(), 10, 10);
    const QPoint lit = texelCentre(window->size(), 128, 96);

    // These writes reach only the frame in memory. The first grab must still show the old colours
    // although the image itself was transferred, which proves that presentFrame leaves the palette
    // texture alone.
    renderer->frame.palette[0] = 0xFFC03020u;
    renderer->frame.palette[1] = 0xFF2040E0u;
    QImage shown = presentAndGrab();
    EXPECT_EQ(hexColour(shown.pixel(dark)), hexColour(pixelOffColour));
    EXPECT_EQ(hexColour(shown.pixel(lit)), hexColour(pixelOnColour));

    ASSERT_EQ(renderer->uploadPalette(), 0);
    shown = presentAndGrab();
    EXPECT_EQ(hexColour(shown.pixel(dark)), hexColour(0xFFC03020u));
    EXPECT_EQ(hexColour(shown.pixel(lit)), hexColour(0xFF2040E0u));
}

TEST_F(OpenGlRendererTest, EveryIndexShowsItsOwnPaletteEntry) {
    // 256 colours, one per index, in a 16 x 16 grid of 16 x 12 texel cells.
    fillFrame(renderer->frame, 7, [](int x, int y) { return (y / 12) * 16 + x / 16; });
    ASSERT_EQ(renderer->uploadPalette(), 0);
    const QImage shown = presentAndGrab();
    for (int index = 0; index < 256; ++index) {
        // Turns the fill formula round. Index 34 gives texel 2 * 16 + 8 = 40 across and 2 * 12 + 6
        // = 30 down, and the fill gives (30 / 12) * 16 + 40 / 16 = 34 there.
        const QPoint centre =
            texelCentre(window->size(), (index % 16) * 16 + 8, (index / 16) * 12 + 6);
        EXPECT_EQ(hexColour(shown.pixel(centre)), hexColour(renderer->frame.palette[index]))
            << "index " << index;
    }
}

TEST_F(OpenGlRendererTest, AfterAResizeTheSamePictureAndMegaChipPaletteReturn) {
    fillFrame(renderer->frame, 11,
              [](int x, int y) { return ((x / 32) * 7 + (y / 24) * 13) & 0xFF; });
    ASSERT_EQ(renderer->uploadPalette(), 0);

    // Takes one sample from the middle of each of the 64 cells of 32 x 24 texels, row by row. The
    // positions follow the size of the grabbed image, so lists from windows of different sizes can
    // be compared directly. Alpha is masked off because only the colour matters.
    auto sampleCells = [&](const QImage& shown) {
        std::vector<std::uint32_t> colours;
        for (int cellY = 0; cellY < 8; ++cellY) {
            for (int cellX = 0; cellX < 8; ++cellX) {
                colours.push_back(
                    shown.pixel(texelCentre(shown.size(), cellX * 32 + 16, cellY * 24 + 12)) &
                    0xFFFFFFu);
            }
        }
        return colours;
    };
    const std::vector<std::uint32_t> before = sampleCells(presentAndGrab());
    for (int cell = 0; cell < 64; ++cell) {
        // Cell 10 is column 2 of row 1, so its index is 2 * 7 + 1 * 13 = 27. The largest index is
        // 7 * 7 + 7 * 13 = 140, so the mask never changes a value here.
        const int index = ((cell % 8) * 7 + (cell / 8) * 13) & 0xFF;
        EXPECT_EQ(hexColour(before[cell]), hexColour(renderer->frame.palette[index]));
    }

    for (const QSize size : {QSize(800, 600), QSize(500, 700), QSize(640, 480)}) {
        ASSERT_TRUE(resizeWindow(*window, size));
        ASSERT_EQ(recreate(), 0) << renderer->shaderError;
        // No uploadPalette follows the re-creation, so equal samples show that the creation itself
        // brought back the changed palette as well as the image.
        EXPECT_EQ(sampleCells(presentAndGrab()), before)
            << "at " << size.width() << "x" << size.height();
    }
}

// --- The shader file at a re-creation -------------------------------------------------------

TEST_F(OpenGlRendererTest, AFaultyShaderFileShowsOnlyTheClearColourUntilItIsMended) {
    putImagePixel(renderer->frame, 0, 0, 1);
    // The text lacks the semicolon after 1 and has no vs_main, so neither entry point can compile.
    // Status 1 stands for a shader failure; the other device objects are still made, which is why
    // clearing and uploadPalette work below.
    directory->write("shaders.fx", "float4 ps_main() : SV_Target {\n  return 1\n}\n");
    EXPECT_EQ(recreate(), 1);
    EXPECT_THAT(renderer->shaderError, HasSubstr("shaders.fx:"));
    EXPECT_FALSE(renderer->shaderError.empty());
    EXPECT_REGION(presentAndGrab(), 0, 0, window->width(), window->height(), clearColour);
    EXPECT_EQ(renderer->uploadPalette(), 0); // the palette texture exists

    directory->write("shaders.fx", shippedShaderText());
    ASSERT_EQ(recreate(), 0) << renderer->shaderError;
    EXPECT_TRUE(renderer->shaderError.empty());
    const QImage shown = presentAndGrab();
    EXPECT_EQ(hexColour(shown.pixel(texelCentre(shown.size(), 0, 0))), hexColour(pixelOnColour));
    EXPECT_EQ(hexColour(shown.pixel(texelCentre(shown.size(), 100, 100))),
              hexColour(pixelOffColour));
}

TEST_F(OpenGlRendererTest, AShaderWhoseInputsTheQuadCannotFeedIsRefused) {
    directory->write("shaders.fx", R"(
float4 vs_main(float3 position : POSITION, float3 normal : NORMAL) : SV_Position {
    return float4(position + normal, 1);
}
float4 ps_main() : SV_Target { return 1; }
)");
    // The quad supplies POSITION, TEXCOORD and COLOR but no NORMAL. The shaders themselves
    // compile, so the failure comes later, with a status of its own instead of 1, and again
    // nothing is drawn over the clear colour.
    EXPECT_EQ(recreate(), platform::gpuLayoutMismatch);
    EXPECT_THAT(renderer->shaderError, HasSubstr("vertex layout"));
    EXPECT_REGION(presentAndGrab(), 0, 0, window->width(), window->height(), clearColour);
}

TEST_F(OpenGlRendererTest, AUsersOwnShaderFileIsUsed) {
    // Every texel in the corner colours of the quad, half blended into the clear colour.
    directory->write("shaders.fx", R"(
struct Out { float4 position : SV_Position; float4 colour : COLOR0; };
Out vs_main(float3 position : POSITION, float4 colour : COLOR) {
    Out output; output.position = float4(position, 1); output.colour = colour; return output;
}
float4 ps_main(Out input) : SV_Target { return float4(1, 1, 1, 0.5); }
)");
    ASSERT_EQ(recreate(), 0) << renderer->shaderError;
    const QImage shown = presentAndGrab();
    // Source alpha blending: (255 + c) / 2 of the clear colour's channels.
    const std::uint32_t expected = 0xFF000000u | (((255 + 119 + 1) / 2) << 16) |
                                   (((255 + 146 + 1) / 2) << 8) | ((255 + 116 + 1) / 2);
    // ps_main gives white at alpha 0.5 and ignores the vertex colour. Red is (255 + 119 + 1) / 2 =
    // 187, green 201 and blue 186. Each channel may be off by one, because one half has no exact
    // 8-bit value and drivers may round either way.
    const std::uint32_t centre = shown.pixel(320, 240) & 0xFFFFFFu;
    for (int shift : {0, 8, 16}) {
        const int got = static_cast<int>((centre >> shift) & 0xFF);
        const int want = static_cast<int>((expected >> shift) & 0xFF);
        EXPECT_LE(std::abs(got - want), 1) << hexColour(centre) << " vs " << hexColour(expected);
    }
}

// --- Presentation pacing --------------------------------------------------------------------

TEST_F(OpenGlRendererTest, SyncIntervalsOneAndTwoHoldTheCallerToOneFramePerOneOrTwoPeriods) {
    const double period = 1.0 / window->screen()->refreshRate();
    const int framesInFlight = platform::PresentPacer::defaultFramesInFlight;
    struct Case {
        std::uint8_t interval;
        int frames;
    };
    // With three frames in flight, 20 frames at interval 1 need at least 17 periods and 15 frames
    // at interval 2 at least 12 * 2 = 24, about 283 and 400 ms at 60 Hz. Only a lower bound is
    // tested, since a busy machine may take longer; the millisecond taken off allows for rounding
    // of the clock.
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
    // The objects made by SetUp must go first, so that the check for a null device below speaks of
    // the refused window and not of the earlier creation.
    releaseDeviceResources(*renderer);
    const auto raster = makeWindow({.size = {200, 150}, .openGlSurface = false});
    const auto hidden = makeWindow({.size = {200, 150}, .show = false});
    struct Case {
        const char* name;
        platform::WindowHandle window;
    };
    for (const Case refused : {Case{"no window", {}}, Case{"raster window", {raster.get()}},
                               Case{"never shown", {hidden.get()}}}) {
        EXPECT_EQ(createDeviceResources(*renderer, refused.window), platform::gpuNoWindow)
            << refused.name;
        EXPECT_FALSE(renderer->device) << refused.name;
        // Leaves the renderer empty for the next case, even if the refusal had left something
        // behind.
        releaseDeviceResources(*renderer);
    }
}

TEST_F(OpenGlRendererTest, AWindowWithQtsDefaultFormatWorksToo) {
    releaseDeviceResources(*renderer);
    // The assignment destroys the window from SetUp, so its device objects were released just
    // before. The lit texel 255, 191 is the last one of the picture, opposite the dark texel 0, 0.
    window = makeWindow({.layerFormat = false});
    ASSERT_EQ(createDeviceResources(*renderer, handle()), 0) << renderer->shaderError;
    putImagePixel(renderer->frame, 255, 191, 1);
    const QImage shown = presentAndGrab();
    EXPECT_EQ(hexColour(shown.pixel(texelCentre(shown.size(), 255, 191))),
              hexColour(pixelOnColour));
    EXPECT_EQ(hexColour(shown.pixel(texelCentre(shown.size(), 0, 0))), hexColour(pixelOffColour));
}

TEST_F(OpenGlRendererTest, TheWindowMayGoBeforeTheDeviceObjects) {
    // Takes the window away while the device objects still refer to it. Presenting, uploading and
    // releasing must all cope with that. TearDown releases once more afterwards, which is harmless
    // because an emptied renderer has nothing left to release.
    window.reset();
    renderer->presentFrame(0);               // nothing to show on: nothing happens
    EXPECT_EQ(renderer->uploadPalette(), 0); // on a surface of its own
    releaseDeviceResources(*renderer);
}

} // namespace
} // namespace tinkerloom::test
