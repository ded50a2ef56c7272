// A Renderer on the recording fake, in a working directory of its own that holds a shaders.fx
// the fake compiles.
#pragma once

#include "render/renderer.hpp"
#include "testing/fake_graphics_api.hpp"
#include "tests/support/temporary_folder.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tinkerloom::test {

using support::ScopedWorkingDirectory;

using Call = platform::FakeGraphicsApi::Call;

// The twenty-one references by name, in the order of the record.
inline std::vector<std::string> madeReferences(const Renderer& renderer) {
    std::vector<std::string> made;
    auto note = [&made](bool present, const char* name) {
        if (present) {
            made.emplace_back(name);
        }
    };
    note(static_cast<bool>(renderer.swapChain), "swapChain");
    note(static_cast<bool>(renderer.device), "device");
    note(static_cast<bool>(renderer.context), "context");
    note(static_cast<bool>(renderer.backBuffer), "backBuffer");
    note(static_cast<bool>(renderer.renderTarget), "renderTarget");
    note(static_cast<bool>(renderer.vertexShader), "vertexShader");
    note(static_cast<bool>(renderer.pixelShader), "pixelShader");
    note(static_cast<bool>(renderer.vertexBuffer), "vertexBuffer");
    note(static_cast<bool>(renderer.inputLayout), "inputLayout");
    note(static_cast<bool>(renderer.blendState), "blendState");
    note(static_cast<bool>(renderer.imageTexture), "imageTexture");
    note(static_cast<bool>(renderer.imageView), "imageView");
    note(static_cast<bool>(renderer.paletteTexture), "paletteTexture");
    note(static_cast<bool>(renderer.paletteView), "paletteView");
    note(static_cast<bool>(renderer.presentedCopies[0]), "presentedCopy0");
    note(static_cast<bool>(renderer.presentedCopyViews[0]), "presentedCopyView0");
    note(static_cast<bool>(renderer.presentedCopies[1]), "presentedCopy1");
    note(static_cast<bool>(renderer.presentedCopyViews[1]), "presentedCopyView1");
    note(static_cast<bool>(renderer.samplerState), "samplerState");
    note(static_cast<bool>(renderer.vertexShaderCode), "vertexShaderCode");
    note(static_cast<bool>(renderer.pixelShaderCode), "pixelShaderCode");
    return made;
}

class FakeRendererTest : public ::testing::Test {
protected:
    // The fake's pixel shader reads the texture slots whose registers the file names.
    FakeRendererTest() {
        directory.write("shaders.fx",
                        "vs_main and ps_main live here, reading register(t0), register(t1) "
                        "and register(t2)\n");
    }

    std::int32_t create() { return createDeviceResources(*renderer, api.window()); }

    // Forgets what was recorded so far.
    void clearRecords() {
        api.calls.clear();
        api.compiles.clear();
        api.presents.clear();
    }

    ScopedWorkingDirectory directory;
    platform::FakeGraphicsApi api;
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>(api);
};

// The bytes of the frame's image or palette, as the fake keeps texture contents.
template <std::size_t count>
std::vector<std::byte> bytesOf(const std::array<std::uint32_t, count>& words) {
    const auto bytes = std::as_bytes(std::span(words));
    return {bytes.begin(), bytes.end()};
}

} // namespace tinkerloom::test
