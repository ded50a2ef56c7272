// The three definitions through which the window's size reaches the shaders.
#pragma once

#include "platform/gpu/gpu_descriptions.hpp"

#include <vector>

namespace tinkerloom {

// "VIEW_W" and "VIEW_H", the viewport's width and height, and "ASPECT", width / height in
// double precision, each formatted with "%f" (640.000000, 480.000000, 1.333333). A viewport
// without height has no finite aspect: ASPECT is then 0.000000, so that the file still
// compiles and the picture has no area until the next size.
std::vector<platform::ShaderMacro> shaderMacros(const platform::Viewport& viewport);

} // namespace tinkerloom
