// Reading a PNG file back, as the screenshots are checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tinkerloom::support {

struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // red, green, blue, alpha, row by row
    std::string error;                // why the file could not be read; empty when it was

    // 0xAARRGGBB of pixel (x, y).
    std::uint32_t colour(std::uint32_t x, std::uint32_t y) const;
};

// Reads a PNG with libpng into RGBA.
RgbaPicture readPng(const std::filesystem::path& path);

} // namespace tinkerloom::support
