/*
 * Decodes a PNG file into RGBA bytes with libpng's simplified interface. The header is read first,
 * its size is checked, and then the pixels are decoded into a local buffer. The caller's picture
 * is assigned after all of that has succeeded, so a failure leaves it unchanged.
 */
#include "png_reading.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>

namespace tinkerloom::runner {

namespace {

// Larger pictures than any screen of the runner (256 x 192 at scale 16) are refused before
// their pixels are allocated: a damaged header could ask for gigabytes.
constexpr std::uint32_t largestSide = 1U << 14;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool readPngPicture(const std::string& path, PngPicture& picture, std::string& reason) {
    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    png_image image;
    // libpng requires the structure zeroed and its version set before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_stdio(&image, file.get()) == 0) {
        reason = std::string("not a PNG that can be read (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    if (image.width > largestSide || image.height > largestSide) {
        reason = "a picture of " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + " pixels, larger than any screen";
        png_image_free(&image);
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which derives the bytes per pixel from it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps.
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        reason = std::string("not a PNG that can be read (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba = std::move(rgba);
    png_image_free(&image);
    return true;
}

} // namespace tinkerloom::runner
