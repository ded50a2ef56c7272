// The --screenshot file: what the window would show, as a PNG written by libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tinkerloom {
class SoftwarePresenter;
} // namespace tinkerloom

namespace tinkerloom::runner {

// The image as last presented, each texel in the colour of the palette entry it selects in
// the palette as last transferred, as red, green, blue, alpha bytes, row by row, each texel
// repeated `scale` times across and down.
std::vector<std::uint8_t> shownPictureRgba(const SoftwarePresenter& presenter, std::uint32_t scale);

// Writes 256 * scale x 192 * scale RGBA pixels. False, with `reason` set, when it cannot.
bool writeScreenshotPng(const SoftwarePresenter& presenter, std::uint32_t scale,
                        const std::string& path, std::string& reason);

} // namespace tinkerloom::runner
