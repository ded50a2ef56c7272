// The Renderer on real Direct3D 11 (Wine's, over OpenGL, under Xvfb) in a real window; what
// the screen shows is read back. The same checks as on OpenGL: the texels in their palette
// colours, the letterbox in the clear colour, a palette change, a failed compile.
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"
#include "platform/system/executable_path.hpp"
#include "render/renderer.hpp"
#include "test_window.hpp"
#include "tests/support/temporary_folder.hpp"

#include <chrono>
#include <cmath>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sstream>

namespace tinkerloom::test {

using support::ScopedWorkingDirectory;
namespace {

using ::testing::HasSubstr;

constexpr std::uint32_t clearColour = 0x779274u; // RGB(119, 146, 116)

// A file that cannot be opened gives an empty string, which SetUp checks for.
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

struct PictureRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// The part of the client area that the picture covers: 4:3, as large as fits, centred.
PictureRect pictureRect(int width, int height) {
    PictureRect picture{0, 0, static_cast<double>(width), static_cast<double>(height)};
    // Comparing products keeps the choice exact in whole numbers. For 800 x 480, 2400 > 1920, so
    // the picture is 640 wide with bars of 80 at the sides. For 640 x 600, 1920 is below 2400, so
    // it is 480 high with bars of 60 above and below. An exact 4:3 takes the second branch with no
    // bars.
    if (width * 3 > height * 4) {
        picture.width = height * 4.0 / 3.0;
        picture.left = (width - picture.width) / 2;
    } else {
        picture.height = width * 3.0 / 4.0;
        picture.top = (height - picture.height) / 2;
    }
    return picture;
}

// Fills the palette from the seed and sets every texel to the index that indexAt returns. It
// changes only the frame in memory: a test that wants these colours on the screen has to get the
// palette to the device afterwards.
template <typename IndexAt>
void fillFrame(FrameImage& frame, std::uint32_t paletteSeed, IndexAt indexAt) {
    std::mt19937 random(paletteSeed);
    for (std::uint32_t& entry : frame.palette) {
        // The top byte makes each entry opaque. A fixed seed gives the same colours on every run,
        // so a failure can be repeated.
        entry = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    for (int y = 0; y < imageHeight; ++y) {
        for (int x = 0; x < imageWidth; ++x) {
            putImagePixel(frame, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                          static_cast<std::uint8_t>(indexAt(x, y)));
        }
    }
}

class Direct3d11RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string shipped = shippedShaderText();
        ASSERT_FALSE(shipped.empty()) << "no shaders.fx beside the test program";
        // Each test gets its own copy of the shader file, because some tests overwrite it and the
        // shipped one must stay intact for the others. The copy has to be in place before the
        // device resources are created, since that is when the shaders are compiled.
        directory = std::make_unique<ScopedWorkingDirectory>();
        directory->write("shaders.fx", shipped);
        window = std::make_unique<TestWindow>(640, 480);
        renderer = std::make_unique<Renderer>(api);
        ASSERT_EQ(createDeviceResources(*renderer, handle()), 0) << renderer->shaderError;
    }

    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp stopped at a failed assertion, and then there
        // may be no renderer yet.
        if (renderer) {
            releaseDeviceResources(*renderer);
        }
        // The renderer goes before the window it draws into.
        renderer.reset();
        window.reset();
        directory.reset();
    }

    platform::WindowHandle handle() const { return {window->handle()}; }

    // What a resize does: everything released and made again for the new size.
    std::int32_t recreate() {
        // The frame in memory is left alone, so pixels and palette entries set before this call
        // are still there afterwards. The result is 0 on success.
        releaseDeviceResources(*renderer);
        return createDeviceResources(*renderer, handle());
    }

    // Wine shows a presentation a moment after Present returns, and may drop one made before
    // the X server has mapped the window: the same frame is presented again until the screen
    // has shown the same picture three times in a row, a tenth of a second apart.
    Capture presentAndCapture() {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        Capture last;
        int sameInARow = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            forgetShownFrame(*renderer);
            renderer->presentFrame(0);
            Sleep(100);
            Capture shown = captureClient(window->handle());
            // Each capture is compared with the one before it, and any change starts the count
            // again. A count of 2 therefore means three equal captures, which takes at least 300
            // ms of sleeping.
            sameInARow = shown.pixels == last.pixels ? sameInARow + 1 : 0;
            if (sameInARow == 2) {
                return shown;
            }
            last = std::move(shown);
        }
        // This marks the test as failed but does not stop it; the caller goes on with the last
        // capture.
        ADD_FAILURE() << "the screen did not settle on one picture within " << patience.count()
                      << " s";
        return last;
    }

    static std::pair<int, int> texelCentre(const Capture& shown, double texelX, double texelY) {
        const PictureRect picture = pictureRect(shown.width, shown.height);
        // Adding 0.5 aims at the middle of the texel, where rounding cannot slip into a neighbour.
        // At 640 x 480 a texel is 2.5 pixels wide, so texel (128, 96) is read at 128.5 * 2.5 = 321
        // across and 96.5 * 2.5 = 241 down, both rounded down.
        return {static_cast<int>(std::floor(picture.left + (texelX + 0.5) * picture.width / 256)),
                static_cast<int>(std::floor(picture.top + (texelY + 0.5) * picture.height / 192))};
    }

    static std::uint32_t colourAtTexel(const Capture& shown, double texelX, double texelY) {
        const auto [x, y] = texelCentre(shown, texelX, texelY);
        return shown.at(x, y);
    }

    // Each test has a backend of its own; declared first, it outlives the renderer that uses it.
    platform::Direct3d11GraphicsApi api;
    std::unique_ptr<ScopedWorkingDirectory> directory;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Renderer> renderer;
};

// A macro, so that a failure is reported at the line of the test that used it. The check that more
// than 0 pixels were looked at keeps an empty rectangle from passing unnoticed.
#define EXPECT_REGION(capture, left, top, right, bottom, colour)                                   \
    do {                                                                                           \
        const RegionCheck check = checkRegion(capture, left, top, right, bottom, colour);          \
        EXPECT_GT(check.checked, 0);                                                               \
        EXPECT_EQ(check.mismatches, 0) << check.first;                                             \
    } while (false)

TEST_F(Direct3d11RendererTest, AfterAResetThePictureShowsPixelOffAndTheClearColourAroundIt) {
    // Wider and taller than 4:3, exactly 4:3, and odd sizes.
    const std::pair<int, int> sizes[] = {{640, 480}, {800, 480}, {640, 600}, {333, 251}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ASSERT_TRUE(window->resizeClient(width, height));
        ASSERT_EQ(recreate(), 0) << renderer->shaderError;
        const Capture shown = presentAndCapture();
        ASSERT_EQ(shown.width, width);
        ASSERT_EQ(shown.height, height);

        const PictureRect picture = pictureRect(width, height);
        // The region is drawn in by a pixel on each side, because an edge may fall inside a pixel.
        // At 333 x 251 the picture is 249.75 high and starts at 0.625, so top is 2 and bottom is
        // 249.
        const int left = static_cast<int>(std::ceil(picture.left)) + 1;
        const int top = static_cast<int>(std::ceil(picture.top)) + 1;
        const int right = static_cast<int>(std::floor(picture.left + picture.width)) - 1;
        const int bottom = static_cast<int>(std::floor(picture.top + picture.height)) - 1;
        EXPECT_REGION(shown, left, top, right, bottom, pixelOffColour);
        // A bar thinner than two pixels has nothing left to check once the edge is avoided. At 800
        // x 480 left is 81, so the left bar is checked up to 79, and the right one from 721.
        if (picture.left >= 2) {
            EXPECT_REGION(shown, 0, 0, left - 2, height, clearColour);
            EXPECT_REGION(shown, right + 2, 0, width, height, clearColour);
        }
        if (picture.top >= 2) {
            EXPECT_REGION(shown, 0, 0, width, top - 2, clearColour);
            EXPECT_REGION(shown, 0, bottom + 2, width, height, clearColour);
        }
    }
}

TEST_F(Direct3d11RendererTest, LitLoresPixelsShowPixelOnInTheirScaledBlocks) {
    struct Lit {
        int width;
        int height;
        int x; // lores pixel, 0 to 63
        int y; // 0 to 31
    };
    // The four cases light the four corners of the picture, without bars, with bars at the sides
    // and with bars above and below.
    for (const Lit lit :
         {Lit{640, 480, 0, 0}, Lit{640, 480, 63, 31}, Lit{900, 480, 0, 31}, Lit{400, 700, 63, 0}}) {
        SCOPED_TRACE(std::to_string(lit.width) + "x" + std::to_string(lit.height) + " pixel " +
                     std::to_string(lit.x) + ", " + std::to_string(lit.y));
        ASSERT_TRUE(window->resizeClient(lit.width, lit.height));
        ASSERT_EQ(recreate(), 0) << renderer->shaderError;
        // The frame outlives recreate, so the block of the previous case must be wiped. Otherwise
        // the second case would fail: the texel it expects dark is (1, 2), which lies in the block
        // that the first case lit.
        fillImage(renderer->frame);
        // A lores pixel is a block of 4 x 6 texels holding index 1.
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 4; ++column) {
                putImagePixel(renderer->frame, static_cast<std::uint16_t>(lit.x * 4 + column),
                              static_cast<std::uint16_t>(lit.y * 6 + row), 1);
            }
        }
        const Capture shown = presentAndCapture();
        const PictureRect picture = pictureRect(lit.width, lit.height);
        const double texelWidth = picture.width / 256;
        const double texelHeight = picture.height / 192;
        // At 900 x 480 the picture is 640 wide and starts at 130, with texels of 2.5 pixels. Lores
        // pixel (0, 31) then covers 130 to 140 across and 465 to 480 down, and the check below
        // stays one pixel inside that.
        const double blockLeft = picture.left + lit.x * 4 * texelWidth;
        const double blockTop = picture.top + lit.y * 6 * texelHeight;
        EXPECT_REGION(shown, static_cast<int>(std::ceil(blockLeft)) + 1,
                      static_cast<int>(std::ceil(blockTop)) + 1,
                      static_cast<int>(std::floor(blockLeft + 4 * texelWidth)) - 1,
                      static_cast<int>(std::floor(blockTop + 6 * texelHeight)) - 1, pixelOnColour);
        // The texel diagonally across the picture stays dark.
        EXPECT_EQ(hexColour(colourAtTexel(shown, 255 - lit.x * 4 - 2, 191 - lit.y * 6 - 3)),
                  hexColour(pixelOffColour));
    }
}

TEST_F(Direct3d11RendererTest, APaletteChangeShowsAfterUploadPaletteAndNotBefore) {
    // This texel shows up after a plain presentation, while the two palette entries below need
    // uploadPalette: the picture and the palette reach the device by separate ways.
    putImagePixel(renderer->frame, 128, 96, 1);
    renderer->frame.palette[0] = 0xFFC03020u;
    renderer->frame.palette[1] = 0xFF2040E0u;
    Capture shown = presentAndCapture();
    // The old colours are expected here, although the frame already holds the new ones.
    EXPECT_EQ(hexColour(colourAtTexel(shown, 10, 10)), hexColour(pixelOffColour));
    EXPECT_EQ(hexColour(colourAtTexel(shown, 128, 96)), hexColour(pixelOnColour));

    ASSERT_EQ(renderer->uploadPalette(), 0);
    shown = presentAndCapture();
    EXPECT_EQ(hexColour(colourAtTexel(shown, 10, 10)), hexColour(0xC03020u));
    EXPECT_EQ(hexColour(colourAtTexel(shown, 128, 96)), hexColour(0x2040E0u));
}

TEST_F(Direct3d11RendererTest, EveryIndexShowsItsOwnPaletteEntryAlsoAfterAResize) {
    // 256 colours, one per index, in a 16 x 16 grid of 16 x 12 texel cells.
    fillFrame(renderer->frame, 7, [](int x, int y) { return (y / 12) * 16 + x / 16; });
    // Uploaded once, before the loop. Each recreate releases the device resources, so the colours
    // can be right afterwards only if creating them takes the palette from the frame again.
    ASSERT_EQ(renderer->uploadPalette(), 0);
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{800, 600}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ASSERT_TRUE(window->resizeClient(width, height));
        ASSERT_EQ(recreate(), 0) << renderer->shaderError;
        const Capture shown = presentAndCapture();
        for (int index = 0; index < 256; ++index) {
            // The reverse of the fill, aimed at the middle of the cell: index 34 is read at texel
            // (2 * 16 + 8, 2 * 12 + 6) = (40, 30).
            EXPECT_EQ(hexColour(colourAtTexel(shown, (index % 16) * 16 + 8, (index / 16) * 12 + 6)),
                      hexColour(renderer->frame.palette[index]))
                << "index " << index;
        }
    }
}

TEST_F(Direct3d11RendererTest, AFaultyShaderFileGivesOneLineAndOnlyTheClearColourUntilMended) {
    putImagePixel(renderer->frame, 0, 0, 1);
    // The missing semicolon after return 1 is what makes the compile fail.
    directory->write("shaders.fx", "float4 ps_main() : SV_Target {\n  return 1\n}\n");
    // A failed compile returns 1 but leaves a renderer that can still present and take a palette,
    // as the checks below show.
    EXPECT_EQ(recreate(), 1);
    EXPECT_THAT(renderer->shaderError, HasSubstr("shaders.fx"));
    EXPECT_EQ(renderer->shaderError.find('\n'), std::string::npos) << renderer->shaderError;
    const Capture broken = presentAndCapture();
    EXPECT_REGION(broken, 0, 0, broken.width, broken.height, clearColour);
    EXPECT_EQ(renderer->uploadPalette(), 0); // the palette texture exists

    directory->write("shaders.fx", shippedShaderText());
    ASSERT_EQ(recreate(), 0) << renderer->shaderError;
    EXPECT_TRUE(renderer->shaderError.empty());
    const Capture shown = presentAndCapture();
    // The texel was set before the faulty file was written, and it appears now without being set
    // again.
    EXPECT_EQ(hexColour(colourAtTexel(shown, 0, 0)), hexColour(pixelOnColour));
    EXPECT_EQ(hexColour(colourAtTexel(shown, 100, 100)), hexColour(pixelOffColour));
}

TEST_F(Direct3d11RendererTest, AUsersOwnShaderFileIsUsedAndBlendedByItsAlpha) {
    // The pixel shader ignores the picture and returns half transparent white everywhere, so
    // whatever else is seen in the result must come from the colour behind it.
    directory->write("shaders.fx", R"(
struct Out { float4 position : SV_Position; float4 colour : COLOR0; };
Out vs_main(float3 position : POSITION, float4 colour : COLOR) {
    Out output; output.position = float4(position, 1); output.colour = colour; return output;
}
float4 ps_main(Out input) : SV_Target { return float4(1, 1, 1, 0.5); }
)");
    ASSERT_EQ(recreate(), 0) << renderer->shaderError;
    const Capture shown = presentAndCapture();
    // Source alpha blending: halfway between white and the clear colour.
    const std::uint32_t centre = shown.at(320, 240);
    // In the order blue, green, red, because the loop below starts at the lowest byte of a colour
    // that holds red highest. The added 1 rounds halves up: (255 + 116 + 1) / 2 = 186, then 201
    // and 187. A difference of 1 is allowed for the device's own rounding.
    const int expected[] = {(255 + 116 + 1) / 2, (255 + 146 + 1) / 2, (255 + 119 + 1) / 2};
    for (int channel = 0; channel < 3; ++channel) {
        const int got = static_cast<int>((centre >> (8 * channel)) & 0xFF);
        EXPECT_LE(std::abs(got - expected[channel]), 1) << hexColour(centre);
    }
}

// The README's example: every second row of the window darker. It must compile with every
// compiler the program meets (Microsoft's, Wine's and glslang), so it keeps to what the
// smallest of them, Wine's, accepts.
TEST_F(Direct3d11RendererTest, TheReadmeScanlineExampleCompilesAndDarkensEveryOtherRow) {
    const std::string readme = readText(TINKERLOOM_SOURCE_DIR "/README.md");
    const std::size_t start = readme.find("```hlsl\n");
    ASSERT_NE(start, std::string::npos) << "no hlsl example in the README";
    // The opening fence with its newline is 8 characters long. The search starts behind it, or it
    // would find the opening fence again.
    const std::size_t end = readme.find("```", start + 8);
    ASSERT_NE(end, std::string::npos);
    const std::string example = readme.substr(start + 8, end - start - 8);
    std::string shaders = shippedShaderText();
    const std::size_t pixelShader = shaders.find("float4 ps_main");
    ASSERT_NE(pixelShader, std::string::npos);
    // Everything from ps_main onwards gives way to the example, so the example can use only what
    // the shipped file declares before that point.
    shaders = shaders.substr(0, pixelShader) + example;
    directory->write("shaders.fx", shaders);
    ASSERT_EQ(recreate(), 0) << renderer->shaderError;

    const Capture shown = presentAndCapture();
    // Ten neighbouring rows near the middle, where the untouched frame shows the dark colour with
    // a green of 143. Even rows must keep it and odd rows must drop to 143 * 0.7 = 100, which also
    // pins down which of the two is darkened.
    for (int row = 100; row < 110; ++row) {
        const std::uint32_t colour = shown.at(320, row);
        const bool darker = (row % 2) == 1;
        const int green = static_cast<int>((colour >> 8) & 0xFF);
        const int expectedGreen = darker ? static_cast<int>(143 * 0.7) : 143;
        EXPECT_LE(std::abs(green - expectedGreen), 1) << "row " << row << ": " << hexColour(colour);
    }
}

TEST_F(Direct3d11RendererTest, AWindowThatIsNotThereIsRefused) {
    // SetUp has already made a device for the real window; it is released first so that the check
    // for no device below speaks of the refused call.
    releaseDeviceResources(*renderer);
    EXPECT_EQ(createDeviceResources(*renderer, {}), platform::gpuNoWindow);
    EXPECT_FALSE(renderer->device);
    // Releasing with no device present has to be harmless, and TearDown does it once more after
    // this.
    releaseDeviceResources(*renderer);
}

} // namespace
} // namespace tinkerloom::test
