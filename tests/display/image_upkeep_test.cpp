// How the frame image catches up with the display memory: the square kernels, and which
// texels a catch-up touches.
#include "display/grey_square.hpp"
#include "display/image_upkeep.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace tinkerloom::test {
namespace {

using GreySquareKernel = void (*)(const std::uint8_t*, std::uint32_t*);

struct Kernel {
    const char* name;
    GreySquareKernel turn;
};

std::vector<Kernel> kernels() {
    std::vector<Kernel> all{{"portable", &greySquarePortable}};
#ifdef TINKERLOOM_GREY_SQUARE_SSE2
    all.push_back({"SSE2", &greySquareSse2});
#endif
    return all;
}

// Every kernel turns the squares of a display of random bytes (each of the 256 values some
// two hundred times, in no order) into the texels a plain walk gives, so the forms agree
// texel for texel. Each pass turns half the squares, as on a chessboard, and the other half
// must keep a marker: a texel written outside its square shows there.
TEST(GreySquare, EveryFormTurnsEachSquareOverIntoGreyTexelsAndWritesNothingElse) {
    std::mt19937 random(1234);
    std::vector<std::uint8_t> display(displaySize);
    for (std::size_t k = 0; k < display.size(); ++k) {
        display[k] = static_cast<std::uint8_t>(random());
    }
    constexpr std::uint32_t untouched = 0x12345678;
    auto squareColour = [](unsigned x, unsigned y) {
        return (x / greySquareSide + y / greySquareSide) % 2;
    };
    for (const Kernel& kernel : kernels()) {
        for (unsigned colour = 0; colour < 2; ++colour) {
            std::vector<std::uint32_t> image(imageTexelCount, untouched);
            for (unsigned top = 0; top < displayHeight; top += greySquareSide) {
                for (unsigned left = 0; left < displayWidth; left += greySquareSide) {
                    if (squareColour(left, top) == colour) {
                        kernel.turn(display.data() + left * displayHeight + top,
                                    image.data() + top * imageWidth + left);
                    }
                }
            }
            for (unsigned y = 0; y < imageHeight; ++y) {
                for (unsigned x = 0; x < imageWidth; ++x) {
                    const std::uint32_t expected = squareColour(x, y) == colour
                                                       ? greyTexel(display[x * displayHeight + y])
                                                       : untouched;
                    ASSERT_EQ(image[y * imageWidth + x], expected)
                        << kernel.name << ", squares of colour " << colour << ", texel (" << x
                        << ", " << y << ")";
                }
            }
        }
    }
}

// A catch-up rewrites the noted squares, and only those, and leaves nothing noted; with
// nothing noted it changes nothing.
TEST(UpdateFrameImage, CatchesUpExactlyTheNotedSquares) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    for (std::size_t k = 0; k < machine.display.size(); ++k) {
        machine.display[k] = static_cast<std::uint8_t>(k * 7 + 3);
    }
    // Rows 0 to 7 of columns 248 to 255 and 0 to 7 (a note that wraps), and one texel of the
    // last square of the display.
    markImageStale(machine, 250, 12, 0, 8);
    markImageStale(machine, 255, 1, 191, 1);
    const auto before = machine.frame->image;
    updateFrameImage(machine);
    for (unsigned y = 0; y < imageHeight; ++y) {
        for (unsigned x = 0; x < imageWidth; ++x) {
            const bool noted = (y < 8 && (x < 8 || x >= 248)) || (y >= 184 && x >= 248);
            const std::uint32_t expected = noted ? greyTexel(machine.display[x * displayHeight + y])
                                                 : before[y * imageWidth + x];
            ASSERT_EQ(machine.frame->image[y * imageWidth + x], expected)
                << "texel (" << x << ", " << y << ")";
        }
    }
    for (const std::uint32_t groups : machine.staleImageGroups) {
        EXPECT_EQ(groups, 0u);
    }

    machine.display.fill(9); // not noted, so not caught up
    const auto caughtUp = machine.frame->image;
    updateFrameImage(machine);
    EXPECT_EQ(machine.frame->image, caughtUp);
}

} // namespace
} // namespace tinkerloom::test
