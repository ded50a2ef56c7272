/*
 * Builds the enlarged picture in memory as RGBA bytes and then has libpng's simplified API write
 * it to a file opened here. Each failure ends with a reason from the system or from libpng, and
 * the file is closed on every path after a successful open.
 */
#include "runner/png_screenshot.hpp"

#include "display/software_presenter.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace tinkerloom::runner {

std::vector<std::uint8_t> shownPictureRgba(const SoftwarePresenter& presenter,
                                           std::uint32_t scale) {
    const std::size_t width = static_cast<std::size_t>(imageWidth) * scale;
    std::vector<std::uint8_t> pixels;
    // At scale 16 this is 4096 x 3072 x 4, about 50 million bytes, reserved once.
    pixels.reserve(width * imageHeight * scale * 4);
    std::vector<std::uint8_t> row;
    row.reserve(width * 4);
    for (int y = 0; y < imageHeight; ++y) {
        row.clear();
        for (int x = 0; x < imageWidth; ++x) {
            const std::uint32_t colour = presenter.shownColour(x, y); // 0xAARRGGBB
            for (std::uint32_t copy = 0; copy < scale; ++copy) {
                // Shifts make the byte order independent of the host: 0xFF102030 becomes 10 20 30
                // FF.
                row.push_back(static_cast<std::uint8_t>(colour >> 16));
                row.push_back(static_cast<std::uint8_t>(colour >> 8));
                row.push_back(static_cast<std::uint8_t>(colour));
                row.push_back(static_cast<std::uint8_t>(colour >> 24));
            }
        }
        // The widened row is built once and appended `scale` times, so at scale 2 each texel
        // becomes a 2 x 2 block.
        for (std::uint32_t copy = 0; copy < scale; ++copy) {
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    }
    return pixels;
}

bool writeScreenshotPng(const SoftwarePresenter& presenter, std::uint32_t scale,
                        const std::string& path, std::string& reason) {
    const std::vector<std::uint8_t> pixels = shownPictureRgba(presenter, scale);

    // Open the file ourselves, so that a failure to create it gives the system's reason.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    png_image image;
    // libpng requires the structure to be zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(imageWidth) * scale;
    image.height = static_cast<png_uint_32>(imageHeight) * scale;
    image.format = PNG_FORMAT_RGBA;
    // The stride is in bytes here, since a component is 8 bits: 1024 at scale 1. The null is the
    // colour map, which RGBA does not use.
    const bool written =
        png_image_write_to_stdio(&image, file, 0, pixels.data(),
                                 static_cast<png_int_32>(image.width * 4), nullptr) != 0;
    if (!written) {
        reason = image.message;
    }
    png_image_free(&image);
    // The close comes first in the condition so that it also happens after a failed write, whose
    // own reason is then kept.
    if (std::fclose(file) != 0 && written) {
        reason = std::strerror(errno);
        return false;
    }
    return written;
}

} // namespace tinkerloom::runner
