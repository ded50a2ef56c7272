// The picture and argument contracts on real OpenGL in a real Qt window; what the X server shows of
// the window is read back.
#include "argument_contract.hpp"
#include "gui_test_support.hpp"
#include "picture_contract.hpp"
#include "platform/gpu/opengl/opengl_graphics_api.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <string_view>

namespace tinkerloom::test::contract {
namespace {

// Runs the shared contract suites against a real window: OpenGlBackend opens it, resizes it and
// returns what the screen shows as a Picture. open has to come first, because resize and both show
// methods dereference the window pointer that it fills. Each show method draws, lets Qt handle
// events, grabs the screen and converts the grab here, and steadyPicture repeats those steps until
// the picture has settled.
Picture pictureOf(const QImage& image) {
    Picture picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            // The grab has 0xFF in its alpha byte, and the mask drops it: 0xFF00FF00 becomes
            // 0x0000FF00.
            picture.pixels.push_back(row[x] & 0xFFFFFFu);
        }
    }
    return picture;
}

class OpenGlBackend {
public:
    static constexpr std::string_view cannotRunShaderCode = "";

    platform::GraphicsApi& api() { return api_; }

    std::string open(int width, int height) {
        if (QGuiApplication::instance() == nullptr) {
            return "These tests need a display: DISPLAY is not set (the test command starts "
                   "Xvfb when none is set).";
        }
        window_ = makeWindow({.size = {width, height}});
        if (!processEventsUntil([&] { return window_->isExposed(); }, patience)) {
            return "the window was not exposed within " + std::to_string(patience.count()) + " s";
        }
        return {};
    }

    platform::WindowHandle window() const { return {window_.get()}; }

    bool resize(int width, int height) {
        const QSize size(width, height);
        window_->resize(size);
        // The resize is a request that the window system may carry out later, so both the size and
        // the exposure are waited for; false means the time ran out.
        return processEventsUntil([&] { return window_->size() == size && window_->isExposed(); },
                                  patience);
    }

    Picture show(Renderer& renderer) {
        return steadyPicture([&] {
            forgetShownFrame(renderer);
            renderer.presentFrame(0);
            // The condition never holds, so events are handled for the full 20 ms and the result
            // says nothing.
            processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
            return pictureOf(grabWindow(*window_));
        });
    }

    Picture showAgain(Renderer& renderer) {
        return steadyPicture([&] {
            // Nothing is forgotten and presentFrame is not called: the picture has to come from
            // the frame already presented.
            showPresentedFrameAgain(renderer);
            processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
            return pictureOf(grabWindow(*window_));
        });
    }

private:
    // Declared first, the backend outlives the window it draws in.
    platform::OpenGlGraphicsApi api_;
    std::unique_ptr<QWindow> window_;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(PictureContractOnOpenGl, PictureContract, OpenGlBackend);
INSTANTIATE_TYPED_TEST_SUITE_P(ArgumentContractOnOpenGl, ArgumentContract, OpenGlBackend);

} // namespace tinkerloom::test::contract
