// The Renderer's device objects as the front end sees them.
#pragma once

#include "app/application.hpp"
#include "render/renderer.hpp"

#include <string>

namespace tinkerloom {

class RendererDeviceResources final : public DeviceResources {
public:
    explicit RendererDeviceResources(Renderer& renderer) : renderer_(renderer) {}
    std::int32_t create(platform::WindowHandle window) override;
    void release() override;
    void windowExposed() override;

    // What went wrong, for the line printed when start-up cannot go on.
    std::string describeFailure(std::int32_t status) const;

private:
    Renderer& renderer_;
};

} // namespace tinkerloom
