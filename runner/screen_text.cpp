/*
 * Turns a machine's display into lines of '#' and '.', and hashes the display or a frame image so
 * that two pictures can be compared by one short text. Both hashes are 64-bit FNV-1a and start
 * from the same constants.
 */
#include "runner/screen_text.hpp"

#include "core/machine.hpp"
#include "display/frame_image.hpp"

#include <cstdio>

namespace tinkerloom::runner {

std::string displayAsText(const Machine& machine) {
    const int width = displayWidth / machine.scaleX;
    const int height = displayHeight / machine.scaleY;
    std::string text;
    text.reserve(static_cast<std::size_t>((width + 1) * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The display is stored column by column: at scale 2 both ways, cell (3, 1) reads byte
            // 6 * displayHeight + 2, the first pixel of its block.
            const int byte = x * machine.scaleX * displayHeight + y * machine.scaleY;
            text += machine.display[static_cast<std::size_t>(byte)] != 0 ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

namespace {
constexpr std::uint64_t fnvOffsetBasis = 0xCBF29CE484222325ULL;
constexpr std::uint64_t fnvPrime = 0x100000001B3ULL;
} // namespace

std::uint64_t fnv1a64(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t hash = fnvOffsetBasis;
    for (std::size_t k = 0; k < size; ++k) {
        hash = (hash ^ bytes[k]) * fnvPrime;
    }
    return hash;
}

std::uint64_t displayHash(const Machine& machine) {
    return fnv1a64(machine.display.data(), machine.display.size());
}

std::uint64_t imageHash(const FrameImage& frame) {
    std::uint64_t hash = fnvOffsetBasis;
    for (std::uint32_t texel : frame.image) {
        // Shifting takes the lowest byte first, so the host's byte order does not change the hash.
        for (int shift = 0; shift < 32; shift += 8) {
            hash = (hash ^ ((texel >> shift) & 0xFF)) * fnvPrime;
        }
    }
    return hash;
}

std::string hashText(std::uint64_t hash) {
    // Sixteen digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace tinkerloom::runner
