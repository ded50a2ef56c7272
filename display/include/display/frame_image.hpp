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

// One channel value, nominally 0 to 1, as a byte: 1 or more gives 255, 0 or less gives 0,
// anything between is scaled by 255 and rounded half up. NaN counts as 0.
constexpr std::uint8_t packChannel(float channel) {
    if (channel >= 1.0f) {
        return 255;
    }
    if (channel <= 0.0f) {
        return 0;
    }
    if (channel != channel) {
        return 0;
    }
    return static_cast<std::uint8_t>(static_cast<double>(channel) * 255.0 + 0.5);
}

// Turns four channel values into 0xAARRGGBB.
constexpr std::uint32_t packColour(float red, float green, float blue, float alpha) {
    return (static_cast<std::uint32_t>(packChannel(alpha)) << 24) |
           (static_cast<std::uint32_t>(packChannel(red)) << 16) |
           (static_cast<std::uint32_t>(packChannel(green)) << 8) |
           static_cast<std::uint32_t>(packChannel(blue));
}

// RGB(109, 143, 120), the dark pixel.
inline constexpr std::uint32_t pixelOffColour =
    packColour(109.0f / 255.0f, 143.0f / 255.0f, 120.0f / 255.0f, 1.0f);
// RGB(43, 68, 109), the lit pixel.
inline constexpr std::uint32_t pixelOnColour =
    packColour(43.0f / 255.0f, 68.0f / 255.0f, 109.0f / 255.0f, 1.0f);
static_assert(pixelOffColour == 0xFF6D8F78u && pixelOnColour == 0xFF2B446Du);

void fillImage(FrameImage& frame);
void setDefaultPalette(FrameImage& frame);

inline void putImagePixel(FrameImage& frame, std::uint16_t x, std::uint16_t y, std::uint8_t value) {
    frame.image[static_cast<std::size_t>(y) * imageWidth + x] = greyTexel(value);
}

// Copies all 256 machine colours into the palette and requests a palette transfer.
void applyMachinePalette(Machine& machine);

} // namespace tinkerloom
