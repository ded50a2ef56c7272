// What a window shows, as every graphics backend's test adaptor reads it back, and the checks
// the picture contract makes on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tinkerloom::test::contract {

// The client area of a window as shown.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, row by row from the top

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    bool operator==(const Picture&) const = default;
};

// "#RRGGBB" of a colour; an alpha byte is ignored.
std::string rgbText(std::uint32_t colour);

// The part of a window of the given size that the frame image covers: 4:3, as large as fits,
// centred.
struct PictureRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
PictureRect pictureRect(int windowWidth, int windowHeight);

// The colour at the window pixel holding the centre of texel (texelX, texelY) of the image.
std::uint32_t colourAtTexel(const Picture& picture, double texelX, double texelY);

// Whether every pixel inside [left, right) x [top, bottom), clipped to the picture, shows
// `colour`; an empty region fails, since it checks nothing. A failure counts the pixels that
// differ and describes the first.
::testing::AssertionResult showsOnly(const Picture& picture, int left, int top, int right,
                                     int bottom, std::uint32_t colour);

// How long a backend waits for the window system to show a presentation or take a new size
// before it gives up: long enough for a machine with every core busy.
inline constexpr std::chrono::seconds patience{120};

// A window system may show a presentation a moment after it returns, or drop one made before
// the window was mapped: `presentAndRead` presents the same frame again and reads what the
// window shows a moment later (a Picture, or any image type with ==), until the picture is the
// same three times in a row. A picture that never settles within the patience fails the test,
// saying so.
template <class PresentAndRead>
auto steadyPicture(PresentAndRead presentAndRead) -> decltype(presentAndRead()) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    decltype(presentAndRead()) last{};
    int sameInARow = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        auto shown = presentAndRead();
        sameInARow = shown == last ? sameInARow + 1 : 0;
        if (sameInARow == 2) {
            return shown;
        }
        last = std::move(shown);
    }
    ADD_FAILURE() << "the window did not settle on one picture within " << patience.count() << " s";
    return last;
}

} // namespace tinkerloom::test::contract
