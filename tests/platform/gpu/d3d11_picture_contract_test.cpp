// The picture and argument contracts on real Direct3D 11 (Wine's, over OpenGL, under Xvfb) in a
// real Win32 window; what the screen shows of the window is read back.
#include "argument_contract.hpp"
#include "picture_contract.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"
#include "test_window.hpp"

#include <memory>
#include <string_view>

namespace tinkerloom::test::contract {
namespace {

class Direct3d11Backend {
public:
    static constexpr std::string_view cannotRunShaderCode = "";

    platform::GraphicsApi& api() { return api_; }

    std::string open(int width, int height) {
        window_ = std::make_unique<TestWindow>(width, height);
        if (window_->handle() == nullptr) {
            return "no window could be made (error " + std::to_string(GetLastError()) + ")";
        }
        return {};
    }

    platform::WindowHandle window() const { return {window_->handle()}; }

    bool resize(int width, int height) { return window_->resizeClient(width, height); }

    // Wine shows a presentation a moment after Present returns.
    Picture show(Renderer& renderer) {
        return steadyPicture([&] {
            forgetShownFrame(renderer);
            renderer.presentFrame(0);
            Sleep(100);
            Capture shown = captureClient(window_->handle());
            return Picture{shown.width, shown.height, std::move(shown.pixels)};
        });
    }

    Picture showAgain(Renderer& renderer) {
        return steadyPicture([&] {
            showPresentedFrameAgain(renderer);
            Sleep(100);
            Capture shown = captureClient(window_->handle());
            return Picture{shown.width, shown.height, std::move(shown.pixels)};
        });
    }

private:
    // Declared first, the backend outlives the window it draws in.
    platform::Direct3d11GraphicsApi api_;
    std::unique_ptr<TestWindow> window_;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(PictureContractOnDirect3d11, PictureContract, Direct3d11Backend);
INSTANTIATE_TYPED_TEST_SUITE_P(ArgumentContractOnDirect3d11, ArgumentContract, Direct3d11Backend);

} // namespace tinkerloom::test::contract
