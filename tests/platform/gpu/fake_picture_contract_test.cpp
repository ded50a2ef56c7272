// The picture and argument contracts on the recording fake. The fake has no screen: the adaptor
// composes what a device would show from the fake's last recorded presentation, the clear colour
// and, when the quad was drawn, the image through the palette, placed in the viewport as the
// shipped vertex shader places it for the ASPECT it was compiled with.
#include "argument_contract.hpp"
#include "picture_contract.hpp"
#include "testing/fake_graphics_api.hpp"

#include <cstring>
#include <string_view>

namespace tinkerloom::test::contract {
namespace {

using platform::FakeGraphicsApi;

std::uint32_t bytesToColour(const std::vector<std::byte>& bytes, std::size_t offset) {
    std::uint32_t colour = 0;
    std::memcpy(&colour, bytes.data() + offset, sizeof colour); // B, G, R, A in memory
    return colour & 0xFFFFFFu;
}

// The ASPECT macro of the last vertex shader compile, as the shipped shader reads it.
double compiledAspect(const FakeGraphicsApi& api) {
    for (auto compile = api.compiles.rbegin(); compile != api.compiles.rend(); ++compile) {
        if (compile->entryPoint != "vs_main") {
            continue;
        }
        for (const platform::ShaderMacro& macro : compile->macros) {
            if (macro.name == "ASPECT") {
                return std::stod(macro.definition);
            }
        }
        break;
    }
    return 1.333333; // the shipped file's own default
}

// Where the quad lands: the viewport, shrunk to 4:3 about its centre as the shipped vertex
// shader does.
PictureRect quadRect(const platform::Viewport& viewport, double aspect) {
    constexpr double pictureAspect = 4.0 / 3.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    if (aspect > pictureAspect) {
        scaleX = pictureAspect / aspect;
    } else {
        scaleY = aspect / pictureAspect;
    }
    const double width = viewport.width * scaleX;
    const double height = viewport.height * scaleY;
    return {viewport.topLeftX + (viewport.width - width) / 2,
            viewport.topLeftY + (viewport.height - height) / 2, width, height};
}

class FakeBackend {
public:
    static constexpr std::string_view cannotRunShaderCode =
        "the fake runs no shader code: it shows the picture as the shipped shaders would";

    platform::GraphicsApi& api() { return api_; }

    std::string open(int width, int height) {
        resize(width, height);
        return {};
    }

    platform::WindowHandle window() const { return api_.window(); }

    bool resize(int width, int height) {
        api_.clientRect = {0, 0, width, height};
        return true;
    }

    Picture show(Renderer& renderer) {
        forgetShownFrame(renderer);
        renderer.presentFrame(0);
        return compose();
    }

    Picture showAgain(Renderer& renderer) {
        showPresentedFrameAgain(renderer);
        return compose();
    }

private:
    // Black where nothing was presented or cleared, as on a fresh window.
    Picture compose() const {
        Picture picture;
        picture.width = api_.clientRect.right - api_.clientRect.left;
        picture.height = api_.clientRect.bottom - api_.clientRect.top;
        picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
        if (api_.presents.empty()) {
            return picture;
        }
        const FakeGraphicsApi::RecordedPresent& last = api_.presents.back();
        if (last.cleared) {
            const auto& [red, green, blue, alpha] = last.clearColour;
            std::fill(picture.pixels.begin(), picture.pixels.end(),
                      packColour(red, green, blue, alpha) & 0xFFFFFFu);
        }
        const std::size_t imageBytes = std::size_t{imageTexelCount} * 4;
        const std::size_t paletteBytes = std::size_t{paletteSize} * 4;
        if (!last.drawn || last.image.size() != imageBytes || last.palette.size() != paletteBytes) {
            return picture;
        }
        const PictureRect quad = quadRect(api_.bound.viewport, compiledAspect(api_));
        // A pixel belongs to the quad when its centre does; point sampling picks one texel.
        for (int y = 0; y < picture.height; ++y) {
            const double v = (y + 0.5 - quad.top) / quad.height;
            if (v < 0 || v >= 1) {
                continue;
            }
            const auto texelY = static_cast<std::size_t>(v * imageHeight);
            for (int x = 0; x < picture.width; ++x) {
                const double u = (x + 0.5 - quad.left) / quad.width;
                if (u < 0 || u >= 1) {
                    continue;
                }
                const auto texelX = static_cast<std::size_t>(u * imageWidth);
                // A texel's red byte, the third in memory, holds its index.
                const auto index = std::to_integer<std::size_t>(
                    last.image[(texelY * imageWidth + texelX) * 4 + 2]);
                picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
                    bytesToColour(last.palette, index * 4);
            }
        }
        return picture;
    }

    FakeGraphicsApi api_;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(PictureContractOnFake, PictureContract, FakeBackend);
INSTANTIATE_TYPED_TEST_SUITE_P(ArgumentContractOnFake, ArgumentContract, FakeBackend);

} // namespace tinkerloom::test::contract
