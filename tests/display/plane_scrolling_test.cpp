// The scrolls of the drawing planes held to a plain reference: every vector kernel of the
// in-place blend against a byte-by-byte copy from a snapshot, and the scroll instructions under
// XO-CHIP's rules, in every mode, plane mask and direction, against the pixel-by-pixel move
// they replace.
#include "core/rule_set.hpp"
#include "display/display_modes.hpp"
#include "display/frame_image.hpp"
#include "display/image_upkeep.hpp"
#include "display/plane_blend.hpp"
#include "tests/support/machine_fixture.hpp"

#include <array>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tinkerloom::test {
namespace {

// Where `seen` leaves `expected` first, or "" where it never does; a display byte is named by
// its column and row.
std::string firstDifference(std::span<const std::uint8_t> seen,
                            std::span<const std::uint8_t> expected, bool display = true) {
    for (std::size_t k = 0; k < seen.size(); ++k) {
        if (seen[k] != expected[k]) {
            const std::string place = display ? "column " + std::to_string(k / displayHeight) +
                                                    ", row " + std::to_string(k % displayHeight)
                                              : "byte " + std::to_string(k);
            return place + ": " + std::to_string(seen[k]) + " where the reference has " +
                   std::to_string(expected[k]);
        }
    }
    return "";
}

const char* kernelName(BlendKernel kernel) {
    switch (kernel) {
    case BlendKernel::portable:
        return "portable";
    case BlendKernel::avx2:
        return "avx2";
    case BlendKernel::avx512:
        return "avx512";
    }
    return "?";
}

// Runs that start at every alignment to a chunk, overlap their sources by less than a chunk or
// lie whole chunks and columns away from them, in both directions, shorter and longer than a
// chunk, under masks of one plane, both, and bits beyond them.
TEST(PlaneBlend, EveryKernelWritesWhatACopyFromASnapshotWrites) {
    constexpr std::ptrdiff_t margin = 4096;
    std::mt19937 random(34);
    std::vector<std::uint8_t> buffer(2 * margin + 8192);
    for (BlendKernel kernel : {BlendKernel::portable, BlendKernel::avx2, BlendKernel::avx512}) {
        if (!blendKernelAvailable(kernel)) {
            std::cout << "this processor has no " << kernelName(kernel) << " kernel: not held\n";
            continue;
        }
        for (std::ptrdiff_t offset : {1, 3, 6, 63, 64, 65, 90, 192, 1536, 3072, -1, -3, -45, -64,
                                      -90, -192, -1536, -3072}) {
            for (std::ptrdiff_t start : {0, 1, 37, 63}) {
                for (std::size_t count : {0, 1, 63, 64, 65, 200, 4000, 8192 - 64}) {
                    for (unsigned mask : {1u, 2u, 3u, 0xA5u}) {
                        for (std::uint8_t& byte : buffer)
                            byte = static_cast<std::uint8_t>(random());
                        const std::vector<std::uint8_t> before = buffer;
                        std::vector<std::uint8_t> expected = buffer;
                        const std::ptrdiff_t first = margin + start;
                        for (std::size_t k = 0; k < count; ++k) {
                            const std::ptrdiff_t at = first + static_cast<std::ptrdiff_t>(k);
                            expected[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(
                                (before[static_cast<std::size_t>(at)] & ~mask) |
                                (before[static_cast<std::size_t>(at - offset)] & mask));
                        }
                        blendPlanes(buffer.data() + first, count, offset,
                                    static_cast<std::uint8_t>(mask), kernel);
                        ASSERT_EQ(firstDifference(buffer, expected, false), "")
                            << kernelName(kernel) << ": offset " << offset << ", start " << start
                            << ", count " << count << ", mask " << mask;
                    }
                }
            }
        }
    }
}

// The pixel-by-pixel move from a snapshot that the scrolls once were.
void referenceScroll(std::array<std::uint8_t, displaySize>& display, unsigned mask, int dx,
                     int dy) {
    const auto before = display;
    for (int x = 0; x < displayWidth; ++x) {
        for (int y = 0; y < displayHeight; ++y) {
            const int sourceX = x - dx;
            const int sourceY = y - dy;
            unsigned moved = 0;
            if (sourceX >= 0 && sourceX < displayWidth && sourceY >= 0 && sourceY < displayHeight)
                moved = before[static_cast<std::size_t>(sourceX * displayHeight + sourceY)];
            std::uint8_t& byte = display[static_cast<std::size_t>(x * displayHeight + y)];
            byte = static_cast<std::uint8_t>((byte & ~mask) | (moved & mask));
        }
    }
}

enum class Mode { lores, hires, extended };

const char* modeName(Mode mode) {
    return mode == Mode::lores ? "lores" : mode == Mode::hires ? "hires" : "extended";
}

struct XoRig : MachineOnRecorder {
    explicit XoRig(Mode mode) {
        applyRuleSet(*machine, defaultRuleSet(Platform::xoChip));
        reset(*machine);
        if (mode == Mode::hires)
            enterHiresMode(*machine);
        if (mode == Mode::extended)
            enterExtendedMode(*machine);
    }

    void execute(std::uint16_t word) {
        placeWords(machine->PC, {word});
        run(1);
    }

    // Display bytes of every value, not only the planes' four: the bits of no plane stay too.
    void scatter(std::mt19937& random) {
        for (std::uint8_t& byte : machine->display)
            byte = static_cast<std::uint8_t>(random());
        markWholeImageStale(*machine);
    }
};

// The shift of a scroll word in display pixels, in the mode in force.
void shiftOf(std::uint16_t word, const Machine& machine, int& dx, int& dy) {
    dx = 0;
    dy = 0;
    if ((word & 0xFFF0) == 0x00C0)
        dy = (word & 0xF) * machine.scaleY;
    if ((word & 0xFFF0) == 0x00D0)
        dy = -(word & 0xF) * machine.scaleY;
    if (word == 0x00FB)
        dx = 4 * machine.scaleX;
    if (word == 0x00FC)
        dx = -4 * machine.scaleX;
}

std::vector<std::uint16_t> everyScrollWord() {
    std::vector<std::uint16_t> words;
    for (std::uint16_t n = 0; n < 16; ++n) {
        words.push_back(static_cast<std::uint16_t>(0x00C0 | n));
        words.push_back(static_cast<std::uint16_t>(0x00D0 | n));
    }
    words.push_back(0x00FB);
    words.push_back(0x00FC);
    return words;
}

TEST(PlaneScrolling, EveryScrollInEveryModeAndPlaneMaskMovesAsTheReference) {
    std::mt19937 random(1260);
    for (Mode mode : {Mode::lores, Mode::hires, Mode::extended}) {
        XoRig rig(mode);
        for (unsigned mask = 0; mask < 4; ++mask) {
            for (std::uint16_t word : everyScrollWord()) {
                rig.scatter(random);
                rig.machine->planeMask = static_cast<std::uint8_t>(mask);
                auto expected = rig.machine->display;
                int dx = 0, dy = 0;
                shiftOf(word, *rig.machine, dx, dy);
                referenceScroll(expected, mask, dx, dy);
                rig.execute(word);
                ASSERT_EQ(firstDifference(rig.machine->display, expected), "")
                    << modeName(mode) << ", planes " << mask << ", " << std::hex << word;
            }
        }
    }
}

// A run of scrolls with the planes chosen between them, as a program scrolls one plane under
// the other, each step held to the reference; the image, brought up to date, shows the result.
TEST(PlaneScrolling, RunsOfScrollsStayInStepWithTheReference) {
    const std::vector<std::uint16_t> words = everyScrollWord();
    for (Mode mode : {Mode::lores, Mode::hires, Mode::extended}) {
        std::mt19937 random(static_cast<unsigned>(mode) + 15);
        XoRig rig(mode);
        rig.scatter(random);
        auto expected = rig.machine->display;
        for (int step = 0; step < 300; ++step) {
            const auto mask = static_cast<unsigned>(random() % 4);
            const std::uint16_t word = words[random() % words.size()];
            rig.execute(static_cast<std::uint16_t>(0xF001 | mask << 8)); // FN01
            int dx = 0, dy = 0;
            shiftOf(word, *rig.machine, dx, dy);
            referenceScroll(expected, mask, dx, dy);
            rig.execute(word);
            ASSERT_EQ(firstDifference(rig.machine->display, expected), "")
                << modeName(mode) << ", step " << step << ", planes " << mask << ", " << std::hex
                << word;
        }
        updateFrameImage(*rig.machine);
        for (std::size_t k = 0; k < displaySize; ++k) {
            const std::size_t x = k / displayHeight, y = k % displayHeight;
            ASSERT_EQ(rig.machine->frame->image[y * imageWidth + x], greyTexel(expected[k]))
                << modeName(mode) << ": texel " << x << "," << y;
        }
    }
}

} // namespace
} // namespace tinkerloom::test
