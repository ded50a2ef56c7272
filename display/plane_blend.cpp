/*
 * Replaces the mask's bits in each byte of a run with those of the byte `offset` places before it,
 * in place, so source and destination may overlap. blendPlanes splits the run into 64-byte chunks
 * and loose ends, and walks away from the sources: from the top down for a positive offset,
 * otherwise from the bottom up. Each source is thus read before it is overwritten. The caller must
 * pass a kernel that blendKernelAvailable accepts.
 */
#include "display/plane_blend.hpp"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define TINKERLOOM_X86_BLEND 1
#include <immintrin.h>
#endif

namespace tinkerloom {

namespace {

constexpr std::size_t chunkSize = 64;

// The chunk of a walk over `chunks` chunks from `first` that comes n-th.
template <bool Descending>
std::uint8_t* chunkAt(std::uint8_t* first, std::size_t chunks, std::size_t n) {
    // Of three chunks, the descending walk visits byte offsets 128, 64, 0 and the ascending one 0,
    // 64, 128.
    return first + (Descending ? chunks - 1 - n : n) * chunkSize;
}

// A few bytes at either end of a run, one at a time in the walk's direction.
void blendBytes(std::uint8_t* first, std::size_t count, std::ptrdiff_t offset, std::uint8_t mask,
                bool descending) {
    const auto keep = static_cast<std::uint8_t>(~mask);
    // The direction must suit the sign of offset: at offset 1 an ascending walk would read back
    // each byte just written and smear the first source's bits over the run.
    for (std::size_t k = 0; k < count; ++k) {
        std::uint8_t* at = first + (descending ? count - 1 - k : k);
        *at = static_cast<std::uint8_t>((*at & keep) | (*(at - offset) & mask));
    }
}

// The kernels: each chunk and its source are read whole before the chunk is written.
template <bool Descending>
void blendChunksPortable(std::uint8_t* first, std::size_t chunks, std::ptrdiff_t offset,
                         std::uint8_t mask) {
    const auto keep = static_cast<std::uint8_t>(~mask);
    for (std::size_t n = 0; n < chunks; ++n) {
        std::uint8_t* at = chunkAt<Descending>(first, chunks, n);
        // Copies are needed because chunk and source overlap when they are under 64 bytes apart;
        // at offset 1, blending straight into the chunk would carry one source byte's bits through
        // all 64.
        std::uint8_t moved[chunkSize];
        std::uint8_t kept[chunkSize];
        std::memcpy(moved, at - offset, chunkSize);
        std::memcpy(kept, at, chunkSize);
        for (std::size_t k = 0; k < chunkSize; ++k) {
            kept[k] = static_cast<std::uint8_t>((kept[k] & keep) | (moved[k] & mask));
        }
        std::memcpy(at, kept, chunkSize);
    }
}

#ifdef TINKERLOOM_X86_BLEND
// The attribute allows AVX2 here whatever the rest of the build targets, so this may run only on a
// processor that has it.
template <bool Descending>
[[gnu::target("avx2")]] void blendChunksAvx2(std::uint8_t* first, std::size_t chunks,
                                             std::ptrdiff_t offset, std::uint8_t mask) {
    const __m256i selected = _mm256_set1_epi8(static_cast<char>(mask));
    for (std::size_t n = 0; n < chunks; ++n) {
        std::uint8_t* at = chunkAt<Descending>(first, chunks, n);
        // All four loads come before the first store: at offset 1 the upper half's source starts
        // at at + 31, which the lower store changes.
        const __m256i movedLow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - offset));
        const __m256i movedHigh =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - offset + 32));
        const __m256i keptLow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i keptHigh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                            _mm256_or_si256(_mm256_andnot_si256(selected, keptLow),
                                            _mm256_and_si256(selected, movedLow)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 32),
                            _mm256_or_si256(_mm256_andnot_si256(selected, keptHigh),
                                            _mm256_and_si256(selected, movedHigh)));
    }
}

template <bool Descending>
[[gnu::target("avx512f")]] void blendChunksAvx512(std::uint8_t* first, std::size_t chunks,
                                                  std::ptrdiff_t offset, std::uint8_t mask) {
    const __m512i selected = _mm512_set1_epi32(static_cast<int>(0x01010101u * mask));
    // Bit 4A + 2B + C of the constant is the result: 0xCA has bits 1, 3, 6 and 7 set, so A = 0
    // yields C and A = 1 yields B.
    constexpr int selectedFromMovedElseKept = 0xCA; // A ? B : C, bit by bit
    for (std::size_t n = 0; n < chunks; ++n) {
        std::uint8_t* at = chunkAt<Descending>(first, chunks, n);
        const __m512i moved = _mm512_loadu_si512(at - offset);
        const __m512i kept = _mm512_loadu_si512(at);
        _mm512_storeu_si512(
            at, _mm512_ternarylogic_epi64(selected, moved, kept, selectedFromMovedElseKept));
    }
}
#endif

template <bool Descending>
void blendChunks(BlendKernel kernel, std::uint8_t* first, std::size_t chunks, std::ptrdiff_t offset,
                 std::uint8_t mask) {
    switch (kernel) {
#ifdef TINKERLOOM_X86_BLEND
    case BlendKernel::avx512:
        blendChunksAvx512<Descending>(first, chunks, offset, mask);
        return;
    case BlendKernel::avx2:
        blendChunksAvx2<Descending>(first, chunks, offset, mask);
        return;
#endif
    // Where the vector kernels are not compiled in, their names end up here too.
    default:
        blendChunksPortable<Descending>(first, chunks, offset, mask);
        return;
    }
}

} // namespace

bool blendKernelAvailable(BlendKernel kernel) {
    switch (kernel) {
    case BlendKernel::portable:
        return true;
#ifdef TINKERLOOM_X86_BLEND
    case BlendKernel::avx2:
        return __builtin_cpu_supports("avx2");
    case BlendKernel::avx512:
        return __builtin_cpu_supports("avx512f");
#endif
    default:
        return false;
    }
}

// The processor is asked once, at the first call; the widest kernel is tried first, and portable
// remains if neither is available.
BlendKernel fastestBlendKernel() {
    static const BlendKernel fastest = [] {
        for (BlendKernel kernel : {BlendKernel::avx512, BlendKernel::avx2}) {
            if (blendKernelAvailable(kernel)) {
                return kernel;
            }
        }
        return BlendKernel::portable;
    }();
    return fastest;
}

// The chunks are placed so that they are written at addresses that are multiples of 64 (a
// chunk across two cache lines costs about half as much again); the bytes before the first
// chunk and after the last go one at a time.
void blendPlanes(std::uint8_t* first, std::size_t count, std::ptrdiff_t offset, std::uint8_t mask,
                 BlendKernel kernel) {
    const auto address = reinterpret_cast<std::uintptr_t>(first);
    if (offset > 0) {
        std::uint8_t* end = first + count;
        // With first at 10 modulo 64 and count 200, the end is at 18 modulo 64: 18 bytes go
        // singly, then 2 chunks, then the 54 bytes below them. The min keeps top within a shorter
        // run.
        const std::size_t top = std::min(count, (address + count) % chunkSize);
        const std::size_t chunks = (count - top) / chunkSize;
        blendBytes(end - top, top, offset, mask, true);
        blendChunks<true>(kernel, end - top - chunks * chunkSize, chunks, offset, mask);
        blendBytes(first, count - top - chunks * chunkSize, offset, mask, true);
    } else {
        // The outer modulo turns 64 into 0 when first is already aligned. For the same 10 and 200
        // the parts are 54 bytes, 2 chunks and 18 bytes.
        const std::size_t bottom = std::min(count, (chunkSize - address % chunkSize) % chunkSize);
        const std::size_t chunks = (count - bottom) / chunkSize;
        blendBytes(first, bottom, offset, mask, false);
        blendChunks<false>(kernel, first + bottom, chunks, offset, mask);
        blendBytes(first + bottom + chunks * chunkSize, count - bottom - chunks * chunkSize, offset,
                   mask, false);
    }
}

} // namespace tinkerloom
