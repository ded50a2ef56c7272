// The picture handed to presentation: 256 x 192 palette indices stored as grey texels, row
// by row, and a palette of 256 packed colours (0xAARRGGBB).
#pragma once

#include <array>
#include <cstdint>

namespace tinkerloom {

struct Machine;

inline constexpr int imageWidth = 256;
inline constexpr int imageHeight = 192;
inline constexpr int imageTexelCount = imageWidth * imageHeight;
inline constexpr int paletteSize = 256;

struct FrameImage {
    // Texel (x, y) is element y * 256 + x.
    std::array<std::uint32_t, imageTexelCount> image{};
    std::array<std::uint32_t, paletteSize> palette{};
};

// A grey texel whose red, green and blue bytes all hold the palette index.
constexpr std::uint32_t greyTexel(std::uint8_t index) {
    return 0xFF000000u | static_cast<std::uint32_t>(index) * 0x010101u;
}

// Turns four channel values, nominally 0 to 1, into 0xAARRGGBB.
std::uint32_t packColour(float red, float green, float blue, float alpha);
std::uint8_t packChannel(float channel);

extern const std::uint32_t pixelOffColour; // RGB(109, 143, 120)
extern const std::uint32_t pixelOnColour;  // RGB(43, 68, 109)

void fillImage(FrameImage& frame);
void setDefaultPalette(FrameImage& frame);

inline void putImagePixel(FrameImage& frame, std::uint16_t x, std::uint16_t y,
                          std::uint8_t value) {
    frame.image[static_cast<std::size_t>(y) * imageWidth + x] = greyTexel(value);
}

// Copies all 256 machine colours into the palette and requests a palette transfer.
void applyMachinePalette(Machine& machine);

// Presents first when mega mode and Mega Smooth are both on, fills the image, and outside
// mega mode restores and transfers the default palette.
void clearFrame(Machine& machine);

} // namespace tinkerloom
