/*
 * Turns a graphics status into one line of English for messages. The texts are string literals, so
 * the returned view stays valid for the whole run and the caller has nothing to free. The function
 * keeps no state and can be called at any time.
 */
#include "platform/gpu/gpu_status.hpp"

namespace tinkerloom::platform {

std::string_view describeGpuStatus(GpuStatus status) {
    switch (status) {
    case gpuOk:
        return "success";
    case gpuOccluded:
        return "the window is not visible; nothing was shown";
    case gpuInvalidArgument:
        return "an object was missing or of the wrong kind, or a value was out of range";
    case gpuNoWindow:
        return "the window has no OpenGL surface";
    case gpuContextUnavailable:
        return "no OpenGL 3.3 core context could be created for the window";
    case gpuMakeCurrentFailed:
        return "the OpenGL context could not be made current on the window";
    case gpuOutOfMemory:
        return "the graphics driver ran out of memory";
    case gpuDriverError:
        return "the graphics driver reported an error";
    case gpuDeviceLost:
        return "the OpenGL context was lost";
    case gpuNotMappable:
        return "the texture is not writable by the CPU";
    case gpuAlreadyMapped:
        return "the texture is already mapped";
    case gpuShaderRejected:
        return "the graphics driver rejected the compiled shader";
    case gpuLayoutMismatch:
        return "the vertex shader reads an input that the vertex layout does not give";
    case gpuCompileFailed:
        return "the shader did not compile";
    case gpuUnsupported:
        return "the graphics driver does not support what was asked";
    case gpuInjectedFailure:
        return "a failure chosen by a test";
    // GpuStatus is a plain 32-bit integer, not an enum, so values without a case can arrive here.
    // For example 1, which callers use for their own purposes, gets this text, while 2
    // (gpuOccluded) has its own above.
    default:
        return "an unknown graphics status";
    }
}

} // namespace tinkerloom::platform
