// Statuses of the graphics layer: 0 for success, anything else passed up unchanged.
#pragma once

#include <cstdint>
#include <string_view>

namespace tinkerloom::platform {

using GpuStatus = std::int32_t;

inline constexpr GpuStatus gpuOk = 0;

// Failures are negative. The value 1 is left to callers, who use it for "a shader was not
// compiled or not made".
inline constexpr GpuStatus gpuInvalidArgument = -2;    // empty object, wrong kind, bad value
inline constexpr GpuStatus gpuNoWindow = -3;           // the handle names no OpenGL window
inline constexpr GpuStatus gpuContextUnavailable = -4; // no OpenGL 3.3 core context
inline constexpr GpuStatus gpuMakeCurrentFailed = -5;  // the context would not bind
inline constexpr GpuStatus gpuOutOfMemory = -6;
inline constexpr GpuStatus gpuDriverError = -7; // an OpenGL error other than out-of-memory
inline constexpr GpuStatus gpuDeviceLost = -8;  // the context was lost or reset
inline constexpr GpuStatus gpuNotMappable = -9; // not dynamic and CPU-writable
inline constexpr GpuStatus gpuAlreadyMapped = -10;
inline constexpr GpuStatus gpuShaderRejected = -11; // the driver refused compiled code
inline constexpr GpuStatus gpuLayoutMismatch = -12; // the vertex shader reads what no element gives
inline constexpr GpuStatus gpuCompileFailed = -13;  // the shader file did not compile
inline constexpr GpuStatus gpuUnsupported = -14;    // a format or mode the backend lacks
inline constexpr GpuStatus gpuInjectedFailure = -15; // the fake's default for a chosen failure

// Not a failure: the window is hidden or minimised, so nothing was shown.
inline constexpr GpuStatus gpuOccluded = 2;

// One line saying what the status means, for messages such as those at start-up.
std::string_view describeGpuStatus(GpuStatus status);

} // namespace tinkerloom::platform
