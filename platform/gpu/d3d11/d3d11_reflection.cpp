// What compiled code reads, as the compiler's reflection of it tells.
#include "d3d11_objects.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"

#include <windows.h>
#include <d3d11shader.h>
#include <d3dcompiler.h>

namespace tinkerloom::platform {

using namespace d3d11;

namespace {

// The interface id of ID3D11ShaderReflection that d3dcompiler_47 answers to, spelt out here
// so that no GUID library need be linked.
constexpr GUID shaderReflectionId{
    0x8d536ca1, 0x0cca, 0x4956, {0xa8, 0x37, 0x78, 0x69, 0x63, 0x75, 0x55, 0x84}};

} // namespace

std::uint32_t Direct3d11GraphicsApi::doTexturesReadBy(const ShaderCodeRef& code) {
    const std::span<const std::byte> bytes = doShaderCode(code);
    ComPtr<ID3D11ShaderReflection> reflection;
    D3D11_SHADER_DESC shader{};
    if (D3DReflect(bytes.data(), bytes.size(), shaderReflectionId,
                   reinterpret_cast<void**>(reflection.GetAddressOf())) != S_OK ||
        reflection->GetDesc(&shader) != S_OK) {
        return everyTextureSlot;
    }
    // The bound resources are those the compiled code uses: the compiler leaves out a texture
    // it never reads.
    std::uint32_t read = 0;
    for (UINT index = 0; index < shader.BoundResources; ++index) {
        D3D11_SHADER_INPUT_BIND_DESC bound{};
        if (reflection->GetResourceBindingDesc(index, &bound) != S_OK) {
            return everyTextureSlot;
        }
        if (bound.Type != D3D_SIT_TEXTURE) {
            continue;
        }
        for (UINT slot = bound.BindPoint;
             slot < bound.BindPoint + bound.BindCount && slot < pixelShaderSlotCount; ++slot) {
            read |= 1u << slot;
        }
    }
    return read;
}

} // namespace tinkerloom::platform
