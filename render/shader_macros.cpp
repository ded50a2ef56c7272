/*
 * Turns the viewport's size into macro texts, widening to double before the division so that the
 * aspect is not rounded to float.
 */
#include "render/shader_macros.hpp"

#include <cmath>
#include <cstdio>
#include <string>

namespace tinkerloom {

namespace {

std::string formatFixed(double value) {
    // "%f" of the largest double is 316 characters long.
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

std::vector<platform::ShaderMacro> shaderMacros(const platform::Viewport& viewport) {
    const double width = viewport.width;
    const double height = viewport.height;
    double aspect = width / height;
    // Catches both results of a zero height: 640 / 0 is infinite and 0 / 0 is not a number.
    if (!std::isfinite(aspect)) {
        aspect = 0.0;
    }
    return {
        {"VIEW_W", formatFixed(width)},
        {"VIEW_H", formatFixed(height)},
        {"ASPECT", formatFixed(aspect)},
    };
}

} // namespace tinkerloom
