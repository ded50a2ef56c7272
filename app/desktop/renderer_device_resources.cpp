/*
 * Forwards the front end's device requests to the functions that work on one Renderer, which is
 * held by reference and must outlive this object, and puts failures into words.
 */
#include "renderer_device_resources.hpp"

#include "platform/gpu/gpu_status.hpp"

namespace tinkerloom {

std::int32_t RendererDeviceResources::create(platform::WindowHandle window) {
    return createDeviceResources(renderer_, window);
}

void RendererDeviceResources::release() {
    releaseDeviceResources(renderer_);
}

void RendererDeviceResources::windowExposed() {
    showPresentedFrameAgain(renderer_);
}

std::string RendererDeviceResources::describeFailure(std::int32_t status) const {
    // This status is tested first because the renderer may hold a text about the shaders; when
    // that is empty, a general phrase stands in.
    if (status == shaderStatusNotMade) {
        return "cannot make the shaders: " + (renderer_.shaderError.empty()
                                                  ? std::string("a shader was not made")
                                                  : renderer_.shaderError);
    }
    return "cannot create the graphics device: " + std::string(platform::describeGpuStatus(status));
}

} // namespace tinkerloom
