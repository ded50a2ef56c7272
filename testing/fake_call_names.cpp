// The names of the fake graphics layer's operations, as its record and its failures name them.
#include "testing/fake_graphics_api.hpp"

#include <iterator>

namespace tinkerloom::platform {

// Uses the enumerator's numeric value as the index, so value 3 gives "present". The views point at
// string literals and stay valid for the whole run.
std::string_view FakeGraphicsApi::callName(Call call) {
    // The order must match the values of Call: a name inserted or left out here shifts each name
    // after it.
    static constexpr std::string_view names[] = {
        "createDeviceAndSwapChain",
        "getBackBuffer",
        "getClientRect",
        "present",
        "createRenderTargetView",
        "createBuffer",
        "createBlendState",
        "createTexture",
        "createShaderResourceView",
        "createSamplerState",
        "createVertexShader",
        "createPixelShader",
        "createInputLayout",
        "compileShaderFromFile",
        "shaderCode",
        "texturesReadBy",
        "setRenderTarget",
        "setViewport",
        "setBlendState",
        "setPixelShaderResource",
        "setPixelShaderSampler",
        "setVertexShader",
        "setPixelShader",
        "setInputLayout",
        "setVertexBuffer",
        "setPrimitiveTopology",
        "mapDiscard",
        "unmap",
        "clearRenderTarget",
        "draw",
        "copyBackBuffer",
    };
    // A negative value would become a huge index, which the bound check below turns into "?".
    const auto index = static_cast<std::size_t>(call);
    return index < std::size(names) ? names[index] : "?";
}

} // namespace tinkerloom::platform
