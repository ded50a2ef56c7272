#include "tests/support/png_file.hpp"

#include <cstdio>
#include <cstring>
#include <png.h>

namespace tinkerloom::support {

std::uint32_t RgbaPicture::colour(std::uint32_t x, std::uint32_t y) const {
    // Pixels run row by row, four bytes each: at width 10, (3, 2) starts at byte 92. The RGBA
    // bytes are repacked as 0xAARRGGBB.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return (static_cast<std::uint32_t>(pixels[at + 3]) << 24) |
           (static_cast<std::uint32_t>(pixels[at]) << 16) |
           (static_cast<std::uint32_t>(pixels[at + 1]) << 8) | pixels[at + 2];
}

RgbaPicture readPng(const std::filesystem::path& path) {
    RgbaPicture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
#ifdef _WIN32
    // libpng opens a file by a narrow name, which on Windows is in the ANSI code page: the
    // file is opened here by its UTF-16 name and read from the stream.
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        picture.error = "cannot open " + path.string();
        return picture;
    }
    struct Closer {
        std::FILE* file;
        ~Closer() { std::fclose(file); }
    } closer{file};
    const bool begun = png_image_begin_read_from_stdio(&image, file) != 0;
#else
    const bool begun = png_image_begin_read_from_file(&image, path.c_str()) != 0;
#endif
    if (!begun) {
        picture.error = path.string() + " is not a PNG: " + image.message;
        return picture;
    }
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        RgbaPicture failed;
        failed.error = "cannot read " + path.string() + ": " + image.message;
        png_image_free(&image);
        return failed;
    }
    return picture;
}

} // namespace tinkerloom::support
