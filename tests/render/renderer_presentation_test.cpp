// presentFrame and uploadPalette on the recording fake: what reaches the device and when.
#include "fake_renderer_fixture.hpp"

#include <functional>
#include <gmock/gmock.h>
#include <vector>

namespace tinkerloom::test {
namespace {

using ::testing::ElementsAre;

// Checks how the renderer turns its frame image and palette into device calls, and when it skips a
// presentation that would change nothing. A test typically changes renderer->frame, calls
// presentFrame, uploadPalette or showPresentedFrameAgain, and then compares the fake device's
// records with what the frame holds. State carries over between calls: the transferred image and
// palette, the count of draws of a steady picture, and the window copies read at t2. A resize is
// played by releaseDeviceResources followed by create, in that order.
class PresentationTest : public FakeRendererTest {
protected:
    // A fatal failure here keeps the test body from running, so tests can use the renderer without
    // checking it. Clearing the records drops the calls made during creation, which lets tests
    // compare whole call lists and absolute counts.
    void SetUp() override {
        ASSERT_EQ(create(), 0);
        clearRecords();
    }

    // Needs at least one recorded presentation, so tests check the size of api.presents first
    // where that is in doubt. The result refers to the newest record; a test that presents again
    // before comparing takes a copy.
    const platform::FakeGraphicsApi::RecordedPresent& lastPresent() const {
        return api.presents.back();
    }

    // Presents the unchanged frame without sync until the renderer stops drawing it: the
    // window shows it steadily, t2 included.
    void settle() {
        // The bound is inclusive: a new picture is presented steadyPictureDraws times, and the one
        // further call is the first to be skipped. A picture that is already steady adds no
        // presentations.
        for (std::uint32_t draw = 0; draw <= steadyPictureDraws; ++draw) {
            renderer->presentFrame(0);
        }
    }
};

TEST_F(PresentationTest, AFrameIsClearTransferDrawPresent) {
    renderer->presentFrame(0);
    // ElementsAre matches the complete list in order, so an extra call fails the test as much as a
    // missing one. The window is copied after the draw and before the present, which gives the
    // next frame its t2.
    EXPECT_THAT(api.calls,
                ElementsAre("clearRenderTarget", "mapDiscard texture 256x192",
                            "unmap texture 256x192",
                            "setPixelShaderResource 2 view of texture 640x480 copy target",
                            "draw 4 0", "copyBackBuffer texture 640x480 copy target", "present 0"));
    ASSERT_EQ(api.presents.size(), 1u);
    EXPECT_TRUE(lastPresent().cleared);
    EXPECT_EQ(lastPresent().clearColour, clearColor);
    EXPECT_TRUE(lastPresent().drawn);
}

TEST_F(PresentationTest, TheClearColourIsRgb119_146_116) {
    // The packed value has alpha in the top byte, then red, green and blue: 0x77 is 119, 0x92 is
    // 146 and 0x74 is 116.
    EXPECT_EQ(packColour(clearColor[0], clearColor[1], clearColor[2], clearColor[3]), 0xFF779274u);
}

TEST_F(PresentationTest, TheSyncIntervalReachesThePresentation) {
    std::uint8_t value = 1;
    // The closing 0 after 2 shows that an interval does not stick from one call to the next. The
    // changed texel matters for the zeros, since an unchanged picture could be skipped and leave
    // an older record to be compared.
    for (const std::uint8_t interval : {0, 1, 2, 0}) {
        putImagePixel(renderer->frame, 0, 0, value++); // a new picture each time
        renderer->presentFrame(interval);
        EXPECT_EQ(lastPresent().syncInterval, interval);
    }
}

// A frame with sync interval 0 that would show what the window shows already is not drawn
// again; anything that changes or may have lost what the window shows draws it again.
TEST_F(PresentationTest, AnUnchangedFrameWithoutSyncIsNotDrawnAgain) {
    settle();
    // settle made steadyPictureDraws + 1 calls on a fresh renderer, so exactly one of them was
    // skipped.
    EXPECT_EQ(api.presents.size(), steadyPictureDraws);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::uint8_t syncInterval;
    };
    // Each entry is one reason to draw a settled frame again. The first two change nothing and
    // rely on the interval alone; the palette upload counts as a change even though the palette's
    // colours are the same.
    const std::vector<Case> cases{
        {"a sync interval of 1", [] {}, 1},
        {"a sync interval of 2", [] {}, 2},
        {"a changed texel", [this] { putImagePixel(renderer->frame, 255, 191, 77); }, 0},
        {"a palette upload", [this] { ASSERT_EQ(renderer->uploadPalette(), 0); }, 0},
        {"an exposure of the window", [this] { forgetShownFrame(*renderer); }, 0},
        {"a re-creation",
         [this] {
             releaseDeviceResources(*renderer);
             ASSERT_EQ(create(), 0);
         },
         0},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.what);
        settle(); // the window shows the frame
        // Counted after settle, because the number of presentations settle makes depends on what
        // the previous case left behind.
        const std::size_t before = api.presents.size();
        change.change();
        renderer->presentFrame(change.syncInterval);
        ASSERT_EQ(api.presents.size(), before + 1);
        EXPECT_TRUE(lastPresent().drawn);
        EXPECT_EQ(lastPresent().image, bytesOf(renderer->frame.image));
        EXPECT_EQ(lastPresent().palette, bytesOf(renderer->frame.palette));
    }
}

TEST_F(PresentationTest, AFrameWhoseImageWasNotTransferredIsDrawnAgain) {
    putImagePixel(renderer->frame, 4, 4, 1);
    // The armed failure hits the next map call and is then used up, so the second presentFrame can
    // transfer the image. Had the first call marked the image as transferred, the second would
    // show the old picture.
    api.failCall(Call::mapDiscard, platform::gpuDriverError);
    renderer->presentFrame(0); // shows the previous picture
    renderer->presentFrame(0);
    ASSERT_EQ(api.presents.size(), 2u);
    EXPECT_EQ(lastPresent().image, bytesOf(renderer->frame.image));
}

TEST_F(PresentationTest, AFrameWhosePresentationFailedIsDrawnAgain) {
    // A hidden window (occluded) shows nothing either.
    for (const platform::GpuStatus failure : {platform::gpuDeviceLost, platform::gpuOccluded}) {
        SCOPED_TRACE(failure);
        // The texel takes the low byte of the status, which ties the picture to the failure being
        // tried.
        putImagePixel(renderer->frame, 4, 4, static_cast<std::uint8_t>(failure & 0xFF));
        api.failCall(Call::present, failure);
        const std::size_t before = api.presents.size();
        renderer->presentFrame(0); // not shown
        renderer->presentFrame(0); // the same frame: drawn and presented
        // Two calls add one record: a failed present is not recorded, and it must not count as
        // having shown the frame, or the second call could be skipped.
        ASSERT_EQ(api.presents.size(), before + 1);
        EXPECT_TRUE(lastPresent().drawn);
        EXPECT_EQ(lastPresent().image, bytesOf(renderer->frame.image));
    }
}

TEST_F(PresentationTest, TheWholeImageAsItIsAtTheCallIsShown) {
    // The steps fill a sparse pattern, for example 5 ^ 7 = 2 at (5, 7). The last row reached is
    // 189, so the texel in row 191 is written separately to catch a transfer that stops short.
    for (int y = 0; y < imageHeight; y += 7) {
        for (int x = 0; x < imageWidth; x += 5) {
            putImagePixel(renderer->frame, static_cast<std::uint16_t>(x),
                          static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(x ^ y));
        }
    }
    putImagePixel(renderer->frame, 255, 191, 9); // the last texel of the last row
    renderer->presentFrame(0);
    const std::vector<std::byte> shown = lastPresent().image;

    // A later write does not reach the screen before the next presentation.
    putImagePixel(renderer->frame, 0, 0, 200);
    EXPECT_EQ(shown, lastPresent().image);
    // Guards the check above against being empty: texel (0, 0) was 0 ^ 0 = 0 in the shown image
    // and is now 200, so the frame really differs from it.
    EXPECT_NE(bytesOf(renderer->frame.image), shown);
    renderer->presentFrame(0);
    EXPECT_EQ(lastPresent().image, bytesOf(renderer->frame.image));
}

TEST_F(PresentationTest, APaletteChangeShowsOnlyAfterUploadPalette) {
    const std::vector<std::byte> original = bytesOf(renderer->frame.palette);
    renderer->frame.palette[0] = 0xFFFF0000u;
    // This is the first presentation after creation, so it is drawn despite interval 0 and the
    // recorded palette is a fresh one.
    renderer->presentFrame(0);
    EXPECT_EQ(lastPresent().palette, original);

    EXPECT_EQ(renderer->uploadPalette(), 0);
    renderer->presentFrame(0);
    EXPECT_EQ(lastPresent().palette, bytesOf(renderer->frame.palette));
}

TEST_F(PresentationTest, APresentationLeavesTheFrameAlone) {
    putImagePixel(renderer->frame, 1, 2, 3);
    // A full copy taken by value, so any write by the renderer into its own frame shows up as a
    // difference.
    const FrameImage before = renderer->frame;
    renderer->presentFrame(2);
    EXPECT_EQ(renderer->uploadPalette(), 0);
    EXPECT_EQ(renderer->frame.image, before.image);
    EXPECT_EQ(renderer->frame.palette, before.palette);
}

TEST_F(PresentationTest, AnImageThatCannotBeMappedShowsThePreviousOneAndStillPresents) {
    renderer->presentFrame(0);
    const std::vector<std::byte> previous = lastPresent().image;
    putImagePixel(renderer->frame, 4, 4, 1);
    api.failCall(Call::mapDiscard, platform::gpuDriverError);
    // Clears the call list but not the presentations, so the list below holds one frame's calls.
    api.calls.clear();

    renderer->presentFrame(1);
    // No unmap follows the failed map, while the draw, the copy and the present go ahead with the
    // texture's old contents.
    EXPECT_THAT(api.calls,
                ElementsAre("clearRenderTarget", "mapDiscard texture 256x192",
                            "setPixelShaderResource 2 view of texture 640x480 copy target",
                            "draw 4 0", "copyBackBuffer texture 640x480 copy target", "present 1"));
    EXPECT_TRUE(lastPresent().drawn);
    EXPECT_EQ(lastPresent().image, previous);

    renderer->presentFrame(1); // the next frame transfers again
    EXPECT_EQ(lastPresent().image, bytesOf(renderer->frame.image));
}

TEST_F(PresentationTest, AFailedPaletteTransferReturnsItsStatusAndKeepsTheOldPalette) {
    const std::vector<std::byte> original = bytesOf(renderer->frame.palette);
    renderer->frame.palette[1] = 0xFF00FF00u;
    // The value has to come back from uploadPalette unchanged, not merely as some failure.
    api.failCall(Call::mapDiscard, -77);
    const int unmapsBefore = api.callCount(Call::unmap);

    EXPECT_EQ(renderer->uploadPalette(), -77);
    // A texture whose map failed is not mapped, so unmapping it would be a wrong call.
    EXPECT_EQ(api.callCount(Call::unmap), unmapsBefore);
    EXPECT_EQ(api.textureContents(renderer->paletteTexture), original);
    renderer->presentFrame(0);
    EXPECT_EQ(lastPresent().palette, original);

    EXPECT_EQ(renderer->uploadPalette(), 0); // the next transfer succeeds
    renderer->presentFrame(0);
    EXPECT_EQ(lastPresent().palette, bytesOf(renderer->frame.palette));
}

TEST_F(PresentationTest, APaletteMappingWithoutMemoryIsAFailedTransfer) {
    const std::vector<std::byte> original = bytesOf(renderer->frame.palette);
    renderer->frame.palette[1] = 0xFF00FF00u;
    api.mapsWithoutMemory = true;
    // Checks for a non-zero status without fixing its value, unlike a failed map call, whose own
    // status is returned.
    EXPECT_NE(renderer->uploadPalette(), 0);
    api.mapsWithoutMemory = false;
    EXPECT_EQ(api.textureContents(renderer->paletteTexture), original);
}

TEST_F(PresentationTest, AfterAReleaseNothingIsTouched) {
    releaseDeviceResources(*renderer);
    // Comes after the release so that the calls the release itself makes do not count against the
    // empty list expected below.
    clearRecords();
    renderer->presentFrame(0);
    EXPECT_NE(renderer->uploadPalette(), 0);
    EXPECT_TRUE(api.calls.empty());
}

TEST_F(PresentationTest, AFailedRecreationShowsOnlyTheClearColour) {
    // A resize whose shader file does not compile: the window is cleared and presented.
    releaseDeviceResources(*renderer);
    api.failCall(Call::compileShaderFromFile);
    // A failed shader compilation makes create return 1, yet enough is left to clear and present
    // the window.
    ASSERT_EQ(create(), 1);
    clearRecords();

    renderer->presentFrame(0);
    ASSERT_EQ(api.presents.size(), 1u);
    EXPECT_TRUE(lastPresent().cleared);
    EXPECT_FALSE(lastPresent().drawn);
    EXPECT_EQ(api.callCount(Call::draw), 0);

    // The next resize with a good file restores the picture.
    releaseDeviceResources(*renderer);
    ASSERT_EQ(create(), 0);
    renderer->presentFrame(0);
    EXPECT_TRUE(lastPresent().drawn);
    EXPECT_EQ(lastPresent().image, bytesOf(renderer->frame.image));
}

TEST_F(PresentationTest, ARecreationShowsTheSamePictureAndPalette) {
    putImagePixel(renderer->frame, 100, 100, 42);
    for (int index = 0; index < paletteSize; ++index) {
        // Gives the entries different colours, so a lost or shifted palette is noticed: index 2
        // becomes 0xFF020406. The OR keeps alpha at 0xFF.
        renderer->frame.palette[static_cast<std::size_t>(index)] =
            0xFF000000u | static_cast<std::uint32_t>(index * 0x010203);
    }
    ASSERT_EQ(renderer->uploadPalette(), 0);
    renderer->presentFrame(0);
    // auto without a reference copies the record, so it still holds the old picture once the next
    // presentation is recorded.
    const auto before = lastPresent();

    releaseDeviceResources(*renderer);
    ASSERT_EQ(create(), 0);
    renderer->presentFrame(0);
    EXPECT_EQ(lastPresent().image, before.image);
    EXPECT_EQ(lastPresent().palette, before.palette);
}

// --- Showing the presented picture again (exposure, resize) ----------------------------------

TEST_F(PresentationTest, AnExposureShowsThePresentedPictureNotWhatTheFrameHoldsSince) {
    putImagePixel(renderer->frame, 10, 10, 1);
    renderer->frame.palette[1] = 0xFF102030u;
    ASSERT_EQ(renderer->uploadPalette(), 0);
    renderer->presentFrame(0);
    const auto presented = lastPresent();

    // The program draws and transfers a new palette, and the window is exposed before the
    // next frame.
    putImagePixel(renderer->frame, 20, 20, 2);
    renderer->frame.palette[2] = 0xFF405060u;
    ASSERT_EQ(renderer->uploadPalette(), 0);
    const std::size_t before = api.presents.size();
    // The palette texture already holds the newer colours at this point, so showing the picture
    // again has to use the palette of the last presentation and afterwards leave the newer one in
    // the texture.
    showPresentedFrameAgain(*renderer);
    ASSERT_EQ(api.presents.size(), before + 1);
    EXPECT_EQ(lastPresent().syncInterval, 0u);
    EXPECT_TRUE(lastPresent().drawn);
    EXPECT_EQ(lastPresent().image, presented.image);
    EXPECT_EQ(lastPresent().palette, presented.palette);

    // The palette transferred last stays in force for the next frame.
    EXPECT_EQ(api.textureContents(renderer->paletteTexture), bytesOf(renderer->frame.palette));
    renderer->presentFrame(0);
    EXPECT_EQ(lastPresent().image, bytesOf(renderer->frame.image));
    EXPECT_EQ(lastPresent().palette, bytesOf(renderer->frame.palette));
}

TEST_F(PresentationTest, AResizeShowsThePresentedPictureAgainOnTheNewObjects) {
    putImagePixel(renderer->frame, 30, 30, 1);
    renderer->presentFrame(0);
    const auto presented = lastPresent();
    // This texel must not appear below: the presented picture is kept apart from the frame and
    // outlives the released device objects.
    putImagePixel(renderer->frame, 40, 40, 1); // drawn since, not presented

    releaseDeviceResources(*renderer);
    ASSERT_EQ(create(), 0);
    showPresentedFrameAgain(*renderer);
    EXPECT_TRUE(lastPresent().drawn);
    EXPECT_EQ(lastPresent().image, presented.image);
    EXPECT_EQ(lastPresent().palette, presented.palette);
}

TEST_F(PresentationTest, AfterShowingTheSamePictureAgainAnUnchangedFrameIsStillNotDrawn) {
    settle();
    showPresentedFrameAgain(*renderer);
    const std::size_t before = api.presents.size();
    // Showing the picture again must not restart the count of steady draws, otherwise this call
    // would be presented.
    renderer->presentFrame(0);
    EXPECT_EQ(api.presents.size(), before);
}

TEST_F(PresentationTest, NothingIsShownAgainBeforeTheFirstPresentation) {
    showPresentedFrameAgain(*renderer);
    EXPECT_TRUE(api.presents.empty());
}

TEST_F(PresentationTest, WithoutShadersAnExposureShowsOnlyTheClearColour) {
    // Without an earlier presentation, showPresentedFrameAgain would present nothing and there
    // would be no clear to check.
    renderer->presentFrame(0);
    releaseDeviceResources(*renderer);
    api.failCall(Call::compileShaderFromFile);
    ASSERT_EQ(create(), 1);
    showPresentedFrameAgain(*renderer);
    EXPECT_TRUE(lastPresent().cleared);
    EXPECT_FALSE(lastPresent().drawn);
}

// --- The window as last presented, at t2 ----------------------------------------------------

// Each presentation reads at t2 the copy of the window the one before it drew; the first one
// reads a dark copy.
TEST_F(PresentationTest, EachPresentationReadsTheWindowAsPresentedBeforeItAtT2) {
    for (std::uint8_t frame = 0; frame < 4; ++frame) {
        putImagePixel(renderer->frame, frame, frame, frame + 1);
        renderer->presentFrame(1);
    }
    ASSERT_EQ(api.presents.size(), 4u);
    // In the records, 0 at t2 stands for a dark copy, a positive number for a drawn picture, and
    // -1 for nothing bound.
    EXPECT_EQ(api.presents[0].previousPicture, 0);
    for (std::size_t frame = 1; frame < api.presents.size(); ++frame) {
        SCOPED_TRACE("presentation " + std::to_string(frame));
        // Rules out a hollow match: if pictures were numbered 0, the comparison below would also
        // hold for copies that stayed dark.
        ASSERT_GT(api.presents[frame - 1].picture, 0);
        EXPECT_EQ(api.presents[frame].previousPicture, api.presents[frame - 1].picture);
    }
    EXPECT_EQ(api.textureDescriptions.at("texture 640x480 copy target").format,
              platform::PixelFormat::red8Green8Blue8Alpha8);
}

// A fade read from t2 goes on after the picture stops changing: the same picture is drawn
// steadyPictureDraws times, each reading the one before, and only then skipped.
TEST_F(PresentationTest, AChangedPictureIsDrawnForItsFadeThenNoMore) {
    settle();
    putImagePixel(renderer->frame, 9, 9, 1);
    const std::size_t before = api.presents.size();
    for (std::uint32_t draw = 0; draw < steadyPictureDraws; ++draw) {
        renderer->presentFrame(0);
        // The draw that first shows the change counts as one of the steadyPictureDraws, so draw 0
        // already gives before + 1.
        ASSERT_EQ(api.presents.size(), before + draw + 1) << "draw " << draw;
        EXPECT_EQ(lastPresent().image, bytesOf(renderer->frame.image));
        // The record before the newest one; for draw 0 that is the last presentation made by
        // settle.
        EXPECT_EQ(lastPresent().previousPicture, api.presents[api.presents.size() - 2].picture);
    }
    renderer->presentFrame(0);
    EXPECT_EQ(api.presents.size(), before + steadyPictureDraws);
}

TEST_F(PresentationTest, ShowingThePictureAgainReadsT2AsThatPresentationDidAndCopiesNothing) {
    renderer->presentFrame(1);
    const int first = lastPresent().picture;
    putImagePixel(renderer->frame, 50, 60, 3);
    const std::vector<std::byte> second = bytesOf(renderer->frame.image);
    renderer->presentFrame(1);
    putImagePixel(renderer->frame, 70, 80, 4); // drawn since, not presented

    const int copies = api.callCount(Call::copyBackBuffer);
    showPresentedFrameAgain(*renderer);
    EXPECT_EQ(lastPresent().image, second);
    // The repeat reads the first picture, not the second, so the copy the second presentation read
    // has to outlast the copy made after it. Reading the newer one would carry a fade a step
    // further with each exposure.
    EXPECT_EQ(lastPresent().previousPicture, first);
    EXPECT_EQ(api.callCount(Call::copyBackBuffer), copies);

    // New objects (a resize) start dark, and so does the next frame on them.
    releaseDeviceResources(*renderer);
    ASSERT_EQ(create(), 0);
    showPresentedFrameAgain(*renderer);
    EXPECT_EQ(lastPresent().image, second);
    EXPECT_EQ(lastPresent().previousPicture, 0);
    renderer->presentFrame(1);
    // Still dark, because the repeat just before it was not copied.
    EXPECT_EQ(lastPresent().previousPicture, 0);
    const int third = lastPresent().picture;
    renderer->presentFrame(1);
    EXPECT_EQ(lastPresent().previousPicture, third);
}

TEST_F(PresentationTest, AFailedCopyLeavesT2AsItWas) {
    renderer->presentFrame(1);
    const int first = lastPresent().picture;
    // The second picture never reaches t2. Over the four presentations t2 reads dark, first,
    // first, third: the third reads the first again, and its own successful copy serves the
    // fourth.
    api.failCall(Call::copyBackBuffer, platform::gpuDriverError);
    renderer->presentFrame(1);
    EXPECT_TRUE(lastPresent().drawn);
    EXPECT_EQ(lastPresent().previousPicture, first);
    renderer->presentFrame(1);
    EXPECT_EQ(lastPresent().previousPicture, first);
    const int third = lastPresent().picture;
    renderer->presentFrame(1);
    EXPECT_EQ(lastPresent().previousPicture, third);
}

// A shader that does not read t2 costs no copy, and a steady picture is drawn once, as
// before t2 was there.
TEST_F(PresentationTest, UnderAShaderThatDoesNotReadT2NothingIsCopiedAndASteadyPictureDrawnOnce) {
    // Written before the release and creation, since whether the shader reads t2 is settled when
    // the renderer is created.
    directory.write("shaders.fx", "vs_main and ps_main, reading register(t0) and register(t1)\n");
    releaseDeviceResources(*renderer);
    ASSERT_EQ(create(), 0);
    EXPECT_FALSE(renderer->shaderReadsPresentedCopy);
    const int copies = api.callCount(Call::copyBackBuffer);
    renderer->presentFrame(0);
    putImagePixel(renderer->frame, 3, 3, 1);
    renderer->presentFrame(0);
    // The changed picture has been drawn once here. The two calls that follow are skipped at once,
    // without the further draws a fade would need.
    const std::size_t shown = api.presents.size();
    renderer->presentFrame(0);
    renderer->presentFrame(0);
    EXPECT_EQ(api.presents.size(), shown);
    // An interval other than 0 is presented even when the picture is steady, and here still
    // without a copy.
    renderer->presentFrame(1);
    EXPECT_EQ(api.presents.size(), shown + 1);
    EXPECT_EQ(api.callCount(Call::copyBackBuffer), copies);

    // The shader file mended to read t2: copied again from the next creation on.
    directory.write("shaders.fx", "vs_main and ps_main, reading register(t2)\n");
    releaseDeviceResources(*renderer);
    ASSERT_EQ(create(), 0);
    EXPECT_TRUE(renderer->shaderReadsPresentedCopy);
    renderer->presentFrame(1);
    EXPECT_EQ(api.callCount(Call::copyBackBuffer), copies + 1);
}

TEST_F(PresentationTest, AWindowWithoutAreaIsDrawnWithNothingAtT2) {
    releaseDeviceResources(*renderer);
    // Set before create, which takes the window's size from it; with no area, no copy texture is
    // made.
    api.clientRect = {0, 0, 0, 0};
    ASSERT_EQ(create(), 0);
    EXPECT_FALSE(renderer->presentedCopies[0]);
    renderer->presentFrame(1);
    EXPECT_TRUE(lastPresent().drawn);
    // Nothing is bound at t2, as opposed to the dark copy recorded as 0, and the frame is drawn
    // all the same.
    EXPECT_EQ(lastPresent().previousPicture, -1);
    EXPECT_EQ(api.callCount(Call::copyBackBuffer), 0);
}

} // namespace
} // namespace tinkerloom::test
