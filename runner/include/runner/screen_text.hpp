// The display as text, and the 64-bit FNV-1a hashes of display and image.
#pragma once

#include <cstdint>
#include <string>

namespace tinkerloom {
struct Machine;
struct FrameImage;
} // namespace tinkerloom

namespace tinkerloom::runner {

// One line per logical row of the mode in force (64 x 32, 64 x 64, 128 x 64 or 256 x 192):
// '#' where the top-left display byte of the logical pixel is not 0, '.' elsewhere.
std::string displayAsText(const Machine& machine);

// 64-bit FNV-1a over `size` bytes.
std::uint64_t fnv1a64(const std::uint8_t* bytes, std::size_t size);

// Over the 49,152 display bytes in the machine's order, column by column.
std::uint64_t displayHash(const Machine& machine);

// Over the 49,152 texels of the frame image, row by row, each as four bytes least
// significant first (blue, green, red, alpha), whatever the host's byte order.
std::uint64_t imageHash(const FrameImage& frame);

// 16 lower-case hexadecimal digits.
std::string hashText(std::uint64_t hash);

} // namespace tinkerloom::runner
