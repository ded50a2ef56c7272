// Reading a PNG back, for a script's `expect screen FILE.png`: any PNG that libpng reads, as
// red, green, blue, alpha bytes, row by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tinkerloom::runner {

struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes
};

// False, with the system's or libpng's `reason`, when the file cannot be read as a PNG.
bool readPngPicture(const std::string& path, PngPicture& picture, std::string& reason);

} // namespace tinkerloom::runner
