// The picture contract: what a window shows when the Renderer presents through a graphics
// backend. Every backend is held to it, the real ones (OpenGL, Direct3D 11) and the fake the
// layers above are tested with, each through a small adaptor that makes the backend and its
// window and reads back what the window shows:
//
//   struct Backend {
//       // Why the backend cannot run the code of a shader file; "" when it can.
//       static constexpr std::string_view cannotRunShaderCode = "";
//       platform::GraphicsApi& api();
//       // Makes a shown window with a client area of the size: "" or what went wrong.
//       std::string open(int width, int height);
//       platform::WindowHandle window() const;
//       // Gives the client area the size and waits until the window has it.
//       bool resize(int width, int height);
//       // Presents the frame and reads what the window shows once that is steady.
//       contract::Picture show(Renderer& renderer);
//       // Shows the last presentation again (showPresentedFrameAgain, which keeps its t2) and
//       // reads what the window shows once that is steady.
//       contract::Picture showAgain(Renderer& renderer);
//   };
//
// A backend's test program includes this file once and instantiates the suite with its
// adaptor (INSTANTIATE_TYPED_TEST_SUITE_P).
#pragma once

#include "picture.hpp"
#include "platform/gpu/gpu_status.hpp"
#include "platform/system/executable_path.hpp"
#include "platform/system/program_files.hpp"
#include "render/renderer.hpp"
#include "tests/support/temporary_folder.hpp"

#include <cmath>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

namespace tinkerloom::test::contract {

// RGB(119, 146, 116), around the picture and wherever nothing is drawn.
inline constexpr std::uint32_t clearColour = 0x779274u;

// The copy of shaders.fx the build keeps in the data folder beside the test program, as
// beside an installed program.
inline std::filesystem::path shippedShaderFile() {
    return platform::dataFolderFor(platform::executablePath().parent_path()) / "shaders.fx";
}

inline std::string shippedShaderText() {
    return support::readFileText(shippedShaderFile());
}

// The phosphor shader file, shipped beside shaders.fx.
inline std::string shippedPhosphorText() {
    return support::readFileText(shippedShaderFile().parent_path() / "phosphor.fx");
}

// Shows each lit texel in its palette colour and every other pixel as t2 has it: what the
// window showed there at the last presentation. A pixel once lit stays so; one never lit
// shows t2's dark.
inline constexpr const char* keepPresentedShader = R"(
Texture2D frameImage : register(t0);
Texture1D framePalette : register(t1);
Texture2D presentedWindow : register(t2);
SamplerState pointSampler : register(s0);
struct Out { float4 position : SV_Position; float2 texcoord : TEXCOORD0; };
Out vs_main(float3 position : POSITION, float2 texcoord : TEXCOORD0) {
    // The picture's 4:3 shape, as shaders.fx keeps it.
    float2 scale = float2(1.0, 1.0);
    if (ASPECT > 4.0 / 3.0) { scale.x = (4.0 / 3.0) / ASPECT; } else { scale.y = ASPECT / (4.0 / 3.0); }
    Out output; output.position = float4(position.xy * scale, position.z, 1);
    output.texcoord = texcoord; return output;
}
float4 ps_main(Out input) : SV_Target {
    float index = floor(frameImage.Sample(pointSampler, input.texcoord).r * 255.0 + 0.5);
    float4 colour = framePalette.Sample(pointSampler, (index + 0.5) / 256.0);
    if (index < 0.5) {
        colour = float4(presentedWindow.Sample(pointSampler,
                                               input.position.xy / float2(VIEW_W, VIEW_H)).rgb,
                        1.0);
    }
    return colour;
}
)";

// The sum over the three channels of how far `colour` lies from `from`.
inline int channelDistance(std::uint32_t colour, std::uint32_t from) {
    int distance = 0;
    for (int shift : {0, 8, 16}) {
        distance += std::abs(static_cast<int>((colour >> shift) & 0xFF) -
                             static_cast<int>((from >> shift) & 0xFF));
    }
    return distance;
}

// Whether each channel of `colour` lies strictly between those of `dark` and `lit` (neither
// colour, nor beyond them): a pixel partly visible.
inline ::testing::AssertionResult between(std::uint32_t colour, std::uint32_t dark,
                                          std::uint32_t lit) {
    for (int shift : {0, 8, 16}) {
        const int got = static_cast<int>((colour >> shift) & 0xFF);
        const int low = static_cast<int>((dark >> shift) & 0xFF);
        const int high = static_cast<int>((lit >> shift) & 0xFF);
        if (got <= std::min(low, high) || got >= std::max(low, high)) {
            return ::testing::AssertionFailure()
                   << rgbText(colour) << " is not strictly between " << rgbText(dark) << " and "
                   << rgbText(lit) << " in the channel at bit " << shift;
        }
    }
    return ::testing::AssertionSuccess();
}

// Opaque random colours in every palette entry, and in every texel the index that
// `indexAt(x, y)` gives.
template <typename IndexAt>
void fillFrame(FrameImage& frame, std::uint32_t paletteSeed, IndexAt indexAt) {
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

template <class Backend>
class PictureContract : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string shipped = shippedShaderText();
        ASSERT_FALSE(shipped.empty()) << "no shaders.fx at " << shippedShaderFile().string();
        const std::string problem = backend.open(640, 480);
        ASSERT_TRUE(problem.empty()) << problem;
        directory = std::make_unique<support::ScopedWorkingDirectory>();
        directory->write("shaders.fx", shipped);
        renderer = std::make_unique<Renderer>(backend.api());
        ASSERT_EQ(createDeviceResources(*renderer, backend.window()), 0) << renderer->shaderError;
    }

    void TearDown() override {
        if (renderer) {
            releaseDeviceResources(*renderer);
        }
        renderer.reset();
        directory.reset();
    }

    // What a resize does: everything released and made again for the new size.
    std::int32_t recreate() {
        releaseDeviceResources(*renderer);
        return createDeviceResources(*renderer, backend.window());
    }

    ::testing::AssertionResult resize(int width, int height) {
        const std::string size = std::to_string(width) + " x " + std::to_string(height);
        if (!backend.resize(width, height)) {
            return ::testing::AssertionFailure() << "the window's client area did not become "
                                                 << size << " within " << patience.count() << " s";
        }
        if (const std::int32_t status = recreate(); status != 0) {
            return ::testing::AssertionFailure()
                   << "making the device objects again at " << size << " gave " << status << " "
                   << renderer->shaderError;
        }
        return ::testing::AssertionSuccess();
    }

    Picture show() { return backend.show(*renderer); }
    Picture showAgain() { return backend.showAgain(*renderer); }

    // Declared first, the backend and its window outlive the renderer that uses them.
    Backend backend;
    std::unique_ptr<support::ScopedWorkingDirectory> directory;
    std::unique_ptr<Renderer> renderer;
};

TYPED_TEST_SUITE_P(PictureContract);

// --- The picture's place in windows of any size -------------------------------------------

TYPED_TEST_P(PictureContract, AfterAResetThePictureShowsPixelOffAndTheClearColourAroundIt) {
    // Wider and taller than 4:3, exactly 4:3, and odd sizes.
    const std::pair<int, int> sizes[] = {{640, 480},  {800, 480}, {640, 600},
                                         {1000, 400}, {333, 251}, {1024, 768}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ASSERT_TRUE(this->resize(width, height));
        const Picture shown = this->show();
        ASSERT_EQ(shown.width, width);
        ASSERT_EQ(shown.height, height);

        // One pixel in from the picture's edges, where no rounding at the edge reaches.
        const PictureRect picture = pictureRect(width, height);
        const int left = static_cast<int>(std::ceil(picture.left)) + 1;
        const int top = static_cast<int>(std::ceil(picture.top)) + 1;
        const int right = static_cast<int>(std::floor(picture.left + picture.width)) - 1;
        const int bottom = static_cast<int>(std::floor(picture.top + picture.height)) - 1;
        EXPECT_TRUE(showsOnly(shown, left, top, right, bottom, pixelOffColour));
        if (picture.left >= 2) {
            EXPECT_TRUE(showsOnly(shown, 0, 0, left - 2, height, clearColour));
            EXPECT_TRUE(showsOnly(shown, right + 2, 0, width, height, clearColour));
        }
        if (picture.top >= 2) {
            EXPECT_TRUE(showsOnly(shown, 0, 0, width, top - 2, clearColour));
            EXPECT_TRUE(showsOnly(shown, 0, bottom + 2, width, height, clearColour));
        }
    }
}

struct LitPixel {
    const char* mode; // a lores pixel is 4 x 6 texels, a hires one 2 x 3
    int texelsWide;
    int texelsHigh;
    int windowWidth;
    int windowHeight;
    int x;
    int y;
};

TYPED_TEST_P(PictureContract, LitPixelsShowPixelOnInTheirScaledBlocks) {
    // The largest window, 4.5 times the image, fits a 1280 x 1024 screen with its frame (under
    // Wine a 1280 x 960 client area, which does not, showed only black).
    const LitPixel cases[] = {
        {"lores", 4, 6, 640, 480, 0, 0},    {"lores", 4, 6, 640, 480, 63, 31},
        {"lores", 4, 6, 640, 480, 10, 5},   {"lores", 4, 6, 1152, 864, 32, 16},
        {"lores", 4, 6, 900, 480, 0, 31},   {"lores", 4, 6, 400, 700, 63, 0},
        {"hires", 2, 3, 640, 480, 0, 0},    {"hires", 2, 3, 640, 480, 127, 63},
        {"hires", 2, 3, 1000, 400, 64, 20}, {"hires", 2, 3, 800, 600, 127, 0},
    };
    for (const LitPixel& lit : cases) {
        SCOPED_TRACE(std::to_string(lit.windowWidth) + " x " + std::to_string(lit.windowHeight) +
                     ", " + lit.mode + " pixel " + std::to_string(lit.x) + ", " +
                     std::to_string(lit.y));
        ASSERT_TRUE(this->resize(lit.windowWidth, lit.windowHeight));
        FrameImage& frame = this->renderer->frame;
        fillImage(frame);
        const int blockLeft = lit.x * lit.texelsWide;
        const int blockTop = lit.y * lit.texelsHigh;
        for (int row = 0; row < lit.texelsHigh; ++row) {
            for (int column = 0; column < lit.texelsWide; ++column) {
                putImagePixel(frame, static_cast<std::uint16_t>(blockLeft + column),
                              static_cast<std::uint16_t>(blockTop + row), 1);
            }
        }
        const Picture shown = this->show();
        ASSERT_EQ(shown.width, lit.windowWidth);

        const PictureRect picture = pictureRect(shown.width, shown.height);
        const double texelWidth = picture.width / imageWidth;
        const double texelHeight = picture.height / imageHeight;
        const double left = picture.left + blockLeft * texelWidth;
        const double top = picture.top + blockTop * texelHeight;
        EXPECT_TRUE(showsOnly(
            shown, static_cast<int>(std::ceil(left)) + 1, static_cast<int>(std::ceil(top)) + 1,
            static_cast<int>(std::floor(left + lit.texelsWide * texelWidth)) - 1,
            static_cast<int>(std::floor(top + lit.texelsHigh * texelHeight)) - 1, pixelOnColour));

        // The texels beside the block, inside the image, stay dark.
        const double middleX = blockLeft + lit.texelsWide / 2.0;
        const double middleY = blockTop + lit.texelsHigh / 2.0;
        const std::pair<double, double> beside[] = {{blockLeft - 1, middleY},
                                                    {blockLeft + lit.texelsWide, middleY},
                                                    {middleX, blockTop - 1},
                                                    {middleX, blockTop + lit.texelsHigh}};
        for (const auto& [texelX, texelY] : beside) {
            if (texelX >= 0 && texelX < imageWidth && texelY >= 0 && texelY < imageHeight) {
                EXPECT_EQ(rgbText(colourAtTexel(shown, texelX, texelY)), rgbText(pixelOffColour))
                    << "texel " << texelX << ", " << texelY;
            }
        }
    }
}

// --- The palette ---------------------------------------------------------------------------

TYPED_TEST_P(PictureContract, APaletteChangeShowsAfterUploadPaletteAndNotBefore) {
    FrameImage& frame = this->renderer->frame;
    putImagePixel(frame, 128, 96, 1);
    frame.palette[0] = 0xFFC03020u;
    frame.palette[1] = 0xFF2040E0u;
    Picture shown = this->show();
    EXPECT_EQ(rgbText(colourAtTexel(shown, 10, 10)), rgbText(pixelOffColour));
    EXPECT_EQ(rgbText(colourAtTexel(shown, 128, 96)), rgbText(pixelOnColour));

    ASSERT_EQ(this->renderer->uploadPalette(), 0);
    shown = this->show();
    EXPECT_EQ(rgbText(colourAtTexel(shown, 10, 10)), rgbText(0xC03020u));
    EXPECT_EQ(rgbText(colourAtTexel(shown, 128, 96)), rgbText(0x2040E0u));
}

TYPED_TEST_P(PictureContract, EveryIndexShowsItsOwnPaletteEntryAlsoAfterAResize) {
    // 256 colours, one per index, in a 16 x 16 grid of 16 x 12 texel cells: a MEGA-CHIP
    // palette, which must come back with the picture whenever the device objects are made
    // again.
    FrameImage& frame = this->renderer->frame;
    fillFrame(frame, 7, [](int x, int y) { return (y / 12) * 16 + x / 16; });
    ASSERT_EQ(this->renderer->uploadPalette(), 0);
    for (const auto& [width, height] :
         {std::pair{640, 480}, std::pair{800, 600}, std::pair{500, 700}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ASSERT_TRUE(this->resize(width, height));
        const Picture shown = this->show();
        for (int index = 0; index < paletteSize; ++index) {
            EXPECT_EQ(rgbText(colourAtTexel(shown, (index % 16) * 16 + 8, (index / 16) * 12 + 6)),
                      rgbText(frame.palette[static_cast<std::size_t>(index)]))
                << "index " << index;
        }
    }
}

// --- The shader file at a re-creation -------------------------------------------------------

TYPED_TEST_P(PictureContract, AFaultyShaderFileGivesOneLineAndOnlyTheClearColourUntilMended) {
    putImagePixel(this->renderer->frame, 0, 0, 1);
    // No vertex shader, and the pixel shader lacks a semicolon.
    this->directory->write("shaders.fx", "float4 ps_main() : SV_Target {\n  return 1\n}\n");
    EXPECT_EQ(this->recreate(), shaderStatusNotMade);
    const std::string& message = this->renderer->shaderError;
    EXPECT_THAT(message, ::testing::HasSubstr("shaders.fx"));
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    const Picture broken = this->show();
    EXPECT_TRUE(showsOnly(broken, 0, 0, broken.width, broken.height, clearColour));
    EXPECT_EQ(this->renderer->uploadPalette(), 0); // the palette texture exists

    this->directory->write("shaders.fx", shippedShaderText());
    ASSERT_EQ(this->recreate(), 0) << message;
    EXPECT_TRUE(message.empty());
    const Picture shown = this->show();
    EXPECT_EQ(rgbText(colourAtTexel(shown, 0, 0)), rgbText(pixelOnColour));
    EXPECT_EQ(rgbText(colourAtTexel(shown, 100, 100)), rgbText(pixelOffColour));
}

TYPED_TEST_P(PictureContract, AUsersOwnShaderFileIsUsedAndBlendedByItsAlpha) {
    if (!TypeParam::cannotRunShaderCode.empty()) {
        GTEST_SKIP() << TypeParam::cannotRunShaderCode;
    }
    // Every pixel of the quad white at half alpha, over the clear colour.
    this->directory->write("shaders.fx", R"(
struct Out { float4 position : SV_Position; float4 colour : COLOR0; };
Out vs_main(float3 position : POSITION, float4 colour : COLOR) {
    Out output; output.position = float4(position, 1); output.colour = colour; return output;
}
float4 ps_main(Out input) : SV_Target { return float4(1, 1, 1, 0.5); }
)");
    ASSERT_EQ(this->recreate(), 0) << this->renderer->shaderError;
    const Picture shown = this->show();
    ASSERT_GT(shown.width, 0);
    // Source alpha blending: halfway between white and the clear colour.
    const std::uint32_t centre = shown.at(shown.width / 2, shown.height / 2);
    for (int shift : {0, 8, 16}) {
        const int got = static_cast<int>((centre >> shift) & 0xFF);
        const int want = (255 + static_cast<int>((clearColour >> shift) & 0xFF) + 1) / 2;
        EXPECT_LE(std::abs(got - want), 1) << rgbText(centre) << ", channel at bit " << shift;
    }
}

// --- The window as last presented at t2, and the phosphor shader ----------------------------

// The window is copied for t2 only under a shader that reads it: the backend's compiler says
// which textures the code reads.
TYPED_TEST_P(PictureContract, OnlyAShaderThatReadsT2HasTheWindowCopied) {
    EXPECT_EQ(this->backend.api().texturesReadBy(this->renderer->pixelShaderCode), 0b011u)
        << "shaders.fx reads t0 and t1";
    EXPECT_FALSE(this->renderer->shaderReadsPresentedCopy);
    for (const std::string& reader : {shippedPhosphorText(), std::string(keepPresentedShader)}) {
        this->directory->write("shaders.fx", reader);
        ASSERT_EQ(this->recreate(), 0) << this->renderer->shaderError;
        EXPECT_EQ(this->backend.api().texturesReadBy(this->renderer->pixelShaderCode), 0b111u);
        EXPECT_TRUE(this->renderer->shaderReadsPresentedCopy);
    }
    EXPECT_EQ(this->backend.api().texturesReadBy({}), 0u);
}

TYPED_TEST_P(PictureContract, T2HoldsTheWindowAsLastPresentedDarkAtFirstAndAfterAResize) {
    if (!TypeParam::cannotRunShaderCode.empty()) {
        GTEST_SKIP() << TypeParam::cannotRunShaderCode;
    }
    this->directory->write("shaders.fx", keepPresentedShader);
    // An odd size too: a copy one pixel off, or turned over, would move what it keeps.
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{333, 251}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ASSERT_TRUE(this->resize(width, height));
        FrameImage& frame = this->renderer->frame;
        fillImage(frame);
        for (int texel = 0; texel < 8; ++texel) { // 8 x 8 texels at 16, 20
            for (int row = 0; row < 8; ++row) {
                putImagePixel(frame, static_cast<std::uint16_t>(16 + texel),
                              static_cast<std::uint16_t>(20 + row), 1);
            }
        }
        // Presented again and again: where nothing was ever lit, t2 has stayed dark.
        Picture shown = this->show();
        EXPECT_EQ(rgbText(colourAtTexel(shown, 20, 24)), rgbText(pixelOnColour));
        EXPECT_EQ(rgbText(colourAtTexel(shown, 200, 100)), rgbText(0x000000u));

        // Cleared: the block stays where it was, presentation after presentation, and nothing
        // beside it, nor in the rows turned over, takes its colour.
        fillImage(frame);
        putImagePixel(frame, 200, 100, 1);
        for (int presentation = 0; presentation < 6; ++presentation) {
            this->renderer->presentFrame(1);
        }
        shown = this->showAgain();
        EXPECT_EQ(rgbText(colourAtTexel(shown, 20, 24)), rgbText(pixelOnColour));
        EXPECT_EQ(rgbText(colourAtTexel(shown, 16, 20)), rgbText(pixelOnColour));
        EXPECT_EQ(rgbText(colourAtTexel(shown, 23, 27)), rgbText(pixelOnColour));
        EXPECT_EQ(rgbText(colourAtTexel(shown, 200, 100)), rgbText(pixelOnColour));
        for (const auto& [x, y] : {std::pair{15, 24}, std::pair{24, 24}, std::pair{20, 19},
                                   std::pair{20, 28}, std::pair{20, 192 - 24}}) {
            EXPECT_EQ(rgbText(colourAtTexel(shown, x, y)), rgbText(0x000000u))
                << "texel " << x << ", " << y;
        }
    }

    // New device objects start dark: the cleared block is gone, the lit pixel stays.
    ASSERT_TRUE(this->resize(800, 600));
    const Picture shown = this->showAgain();
    EXPECT_EQ(rgbText(colourAtTexel(shown, 20, 24)), rgbText(0x000000u));
    EXPECT_EQ(rgbText(colourAtTexel(shown, 200, 100)), rgbText(pixelOnColour));
}

TYPED_TEST_P(PictureContract, UnderPhosphorAPixelThatGoesDarkFadesOverSeveralFramesAndIsThenGone) {
    if (!TypeParam::cannotRunShaderCode.empty()) {
        GTEST_SKIP() << TypeParam::cannotRunShaderCode;
    }
    const std::string phosphor = shippedPhosphorText();
    ASSERT_FALSE(phosphor.empty()) << "no phosphor.fx beside " << shippedShaderFile().string();
    this->directory->write("shaders.fx", phosphor);
    ASSERT_EQ(this->recreate(), 0) << this->renderer->shaderError;
    FrameImage& frame = this->renderer->frame;
    // Frame N: a lit pixel, shown as shaders.fx shows it while the picture stays.
    putImagePixel(frame, 40, 30, 1);
    Picture shown = this->show();
    EXPECT_EQ(rgbText(colourAtTexel(shown, 40, 30)), rgbText(pixelOnColour));
    EXPECT_EQ(rgbText(colourAtTexel(shown, 120, 90)), rgbText(pixelOffColour));

    // Cleared after it: still visible for several frames, dimmer each one, then dark.
    putImagePixel(frame, 40, 30, 0);
    std::vector<int> distances;
    for (int later = 1; later <= 12; ++later) {
        this->renderer->presentFrame(1);
        shown = this->showAgain();
        distances.push_back(channelDistance(colourAtTexel(shown, 40, 30), pixelOffColour));
        EXPECT_EQ(rgbText(colourAtTexel(shown, 120, 90)), rgbText(pixelOffColour))
            << "frame N + " << later;
    }
    const std::string seen = ::testing::PrintToString(distances);
    for (std::size_t later = 0; later < 4; ++later) {
        EXPECT_GT(distances[later], 0) << "frame N + " << later + 1 << ", distances " << seen;
        if (later > 0) {
            EXPECT_LT(distances[later], distances[later - 1])
                << "frame N + " << later + 1 << ", distances " << seen;
        }
    }
    EXPECT_EQ(distances.back(), 0) << "distances from the dark colour " << seen;

    // Lit again, it shows its colour at once.
    putImagePixel(frame, 40, 30, 1);
    this->renderer->presentFrame(1);
    shown = this->showAgain();
    EXPECT_EQ(rgbText(colourAtTexel(shown, 40, 30)), rgbText(pixelOnColour));
}

// --- Windows the backend cannot use ---------------------------------------------------------

TYPED_TEST_P(PictureContract, AWindowThatIsNotThereIsRefused) {
    releaseDeviceResources(*this->renderer);
    EXPECT_EQ(createDeviceResources(*this->renderer, {}), platform::gpuNoWindow);
    EXPECT_FALSE(this->renderer->device);
    releaseDeviceResources(*this->renderer);
}

REGISTER_TYPED_TEST_SUITE_P(PictureContract,
                            AfterAResetThePictureShowsPixelOffAndTheClearColourAroundIt,
                            LitPixelsShowPixelOnInTheirScaledBlocks,
                            APaletteChangeShowsAfterUploadPaletteAndNotBefore,
                            EveryIndexShowsItsOwnPaletteEntryAlsoAfterAResize,
                            AFaultyShaderFileGivesOneLineAndOnlyTheClearColourUntilMended,
                            AUsersOwnShaderFileIsUsedAndBlendedByItsAlpha,
                            OnlyAShaderThatReadsT2HasTheWindowCopied,
                            T2HoldsTheWindowAsLastPresentedDarkAtFirstAndAfterAResize,
                            UnderPhosphorAPixelThatGoesDarkFadesOverSeveralFramesAndIsThenGone,
                            AWindowThatIsNotThereIsRefused);

} // namespace tinkerloom::test::contract
