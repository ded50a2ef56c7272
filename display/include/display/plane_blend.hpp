// Moving the selected drawing planes' bits of a run of display bytes, the work of every scroll
// of a platform with drawing planes (see plane_scrolling.cpp).
//
// The bulk goes in chunks of 64 bytes through the widest vector kernel the processor has, since
// a scroll passes over all 48 KiB of display memory and a program may scroll every frame; the
// portable kernel, which the compiler vectorizes for the baseline processor, serves elsewhere.
// Every kernel writes the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tinkerloom {

enum class BlendKernel : std::uint8_t {
    portable,
    avx2,
    avx512,
};

// Whether this processor (and its operating system) can run the kernel.
bool blendKernelAvailable(BlendKernel kernel);

// The widest kernel that this processor can run, chosen once.
BlendKernel fastestBlendKernel();

// Each of the `count` bytes from `first` on takes the bits of `mask` from the byte `offset`
// places before it and keeps its other bits. The walk goes away from the sources (from the
// last byte down when offset > 0), so the run may overlap the bytes it reads: a source is
// always read before it is written.
void blendPlanes(std::uint8_t* first, std::size_t count, std::ptrdiff_t offset, std::uint8_t mask,
                 BlendKernel kernel);

} // namespace tinkerloom
