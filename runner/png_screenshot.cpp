/*
 * Turns the presenter's shown picture into enlarged RGBA bytes and saves them as a PNG. The pixels
 * are built first, then encoded into a replacement file, which is committed on success and
 * abandoned on a failed write.
 */
#include "runner/png_screenshot.hpp"

#include "display/software_presenter.hpp"
#include "runner/file_replacement.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace tinkerloom::runner {

// Enlarges without smoothing: a colour is repeated scale times along the row, and the finished row
// is appended scale times. At scale 2 one pixel becomes a 2 x 2 block.
std::vector<std::uint8_t> shownPictureRgba(const SoftwarePresenter& presenter,
                                           std::uint32_t scale) {
    const std::size_t width = static_cast<std::size_t>(imageWidth) * scale;
    std::vector<std::uint8_t> pixels;
    pixels.reserve(width * imageHeight * scale * 4);
    std::vector<std::uint8_t> row;
    row.reserve(width * 4);
    for (int y = 0; y < imageHeight; ++y) {
        row.clear();
        for (int x = 0; x < imageWidth; ++x) {
            const std::uint32_t colour = presenter.shownColour(x, y); // 0xAARRGGBB
            for (std::uint32_t copy = 0; copy < scale; ++copy) {
                // Reorders 0xAARRGGBB into the byte order of PNG_FORMAT_RGBA: 0xFF102030 becomes
                // 10 20 30 FF.
                row.push_back(static_cast<std::uint8_t>(colour >> 16));
                row.push_back(static_cast<std::uint8_t>(colour >> 8));
                row.push_back(static_cast<std::uint8_t>(colour));
                row.push_back(static_cast<std::uint8_t>(colour >> 24));
            }
        }
        for (std::uint32_t copy = 0; copy < scale; ++copy) {
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    }
    return pixels;
}

bool writeScreenshotPng(const SoftwarePresenter& presenter, std::uint32_t scale,
                        const std::string& path, std::string& reason) {
    const std::vector<std::uint8_t> pixels = shownPictureRgba(presenter, scale);

    // Written beside the file and renamed once complete: a run killed meanwhile, or a write
    // that fails, leaves the file as it was.
    FileReplacement replacement;
    if (!beginReplacement(replacement, path, reason)) {
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(imageWidth) * scale;
    image.height = static_cast<png_uint_32>(imageHeight) * scale;
    image.format = PNG_FORMAT_RGBA;
    // Cleared so that an old error is not taken for the reason of a failed write below.
    errno = 0;
    // The flush brings out errors still held back by stdio's buffer before the file is committed.
    const bool written =
        png_image_write_to_stdio(&image, replacement.file, 0, pixels.data(),
                                 static_cast<png_int_32>(image.width * 4), nullptr) != 0 &&
        std::fflush(replacement.file) == 0;
    if (!written) {
        // libpng's message for a failed write is its own ("Write Error"); the system's is the
        // one that says why.
        reason = errno != 0 ? std::strerror(errno) : image.message;
        png_image_free(&image);
        abandonReplacement(replacement);
        return false;
    }
    png_image_free(&image);
    return commitReplacement(replacement, reason);
}

} // namespace tinkerloom::runner
