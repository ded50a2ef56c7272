// Turns a square of 8 x 8 display bytes into the 8 x 8 grey texels of the frame image: the
// kernel by which the image catches up with the display (image_upkeep.hpp). Display memory is
// stored column by column and the image row by row, so the square is turned over on the way:
// the eight bytes of a display column, one 64-bit load, become one texel in each of eight
// image rows.
//
// Two forms that give the same texels: a plain one for any processor, and one in SSE2, which
// every x86-64 processor has, that turns the square over and widens the bytes to texels in
// 128-bit registers. greySquare is the one in use.
#pragma once

#include "core/machine.hpp"
#include "display/frame_image.hpp"

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TINKERLOOM_GREY_SQUARE_SSE2 1
#include <emmintrin.h>
#endif

namespace tinkerloom {

inline constexpr unsigned greySquareSide = 8;

// Texel (x, y) of the square, for x and y from 0 to 7, becomes greyTexel of display byte
// (x, y): the byte at topLeftByte[x * displayHeight + y], the texel at
// topLeftTexel[y * imageWidth + x].
inline void greySquarePortable(const std::uint8_t* topLeftByte, std::uint32_t* topLeftTexel) {
    for (unsigned x = 0; x < greySquareSide; ++x) {
        const std::uint8_t* column = topLeftByte + x * displayHeight;
        for (unsigned y = 0; y < greySquareSide; ++y) {
            topLeftTexel[y * imageWidth + x] = greyTexel(column[y]);
        }
    }
}

#ifdef TINKERLOOM_GREY_SQUARE_SSE2
inline void greySquareSse2(const std::uint8_t* topLeftByte, std::uint32_t* topLeftTexel) {
    auto column = [topLeftByte](unsigned x) { // rows 0 to 7 in the low eight bytes
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(topLeftByte + x * displayHeight));
    };
    // Interleaving pairs of columns byte by byte, then the pairs two bytes at a time, then
    // the fours four bytes at a time, puts one row's eight bytes side by side.
    const __m128i columns01 = _mm_unpacklo_epi8(column(0), column(1)); // row y: bytes 2y, 2y+1
    const __m128i columns23 = _mm_unpacklo_epi8(column(2), column(3));
    const __m128i columns45 = _mm_unpacklo_epi8(column(4), column(5));
    const __m128i columns67 = _mm_unpacklo_epi8(column(6), column(7));
    const __m128i rows0to3Left = _mm_unpacklo_epi16(columns01, columns23); // row y: 4y to 4y+3
    const __m128i rows4to7Left = _mm_unpackhi_epi16(columns01, columns23);
    const __m128i rows0to3Right = _mm_unpacklo_epi16(columns45, columns67);
    const __m128i rows4to7Right = _mm_unpackhi_epi16(columns45, columns67);
    const __m128i rowPairs[4] = {
        _mm_unpacklo_epi32(rows0to3Left, rows0to3Right), // rows 0 and 1, eight bytes each
        _mm_unpackhi_epi32(rows0to3Left, rows0to3Right), // rows 2 and 3
        _mm_unpacklo_epi32(rows4to7Left, rows4to7Right), // rows 4 and 5
        _mm_unpackhi_epi32(rows4to7Left, rows4to7Right), // rows 6 and 7
    };
    // A byte b paired with itself twice over is b * 0x01010101; the alpha byte then goes to
    // 0xFF, which makes greyTexel(b).
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto putRow = [topLeftTexel, alpha](__m128i doubledBytes, unsigned y) {
        std::uint32_t* row = topLeftTexel + y * imageWidth;
        const __m128i left = _mm_or_si128(_mm_unpacklo_epi16(doubledBytes, doubledBytes), alpha);
        const __m128i right = _mm_or_si128(_mm_unpackhi_epi16(doubledBytes, doubledBytes), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4), right);
    };
    for (unsigned pair = 0; pair < 4; ++pair) {
        putRow(_mm_unpacklo_epi8(rowPairs[pair], rowPairs[pair]), 2 * pair);
        putRow(_mm_unpackhi_epi8(rowPairs[pair], rowPairs[pair]), 2 * pair + 1);
    }
}
#endif

inline void greySquare(const std::uint8_t* topLeftByte, std::uint32_t* topLeftTexel) {
#ifdef TINKERLOOM_GREY_SQUARE_SSE2
    greySquareSse2(topLeftByte, topLeftTexel);
#else
    greySquarePortable(topLeftByte, topLeftTexel);
#endif
}

} // namespace tinkerloom
