// The objects the Direct3D 11 backend hands out: each holds one reference to a COM object,
// dropped with the object of the layer.
#pragma once

#include "platform/gpu/gpu_ref.hpp"
#include "platform/gpu/gpu_texture.hpp"

#include <windows.h>
#include <d3d11.h>
#include <memory>
#include <utility>
#include <wrl/client.h>

namespace tinkerloom::platform::d3d11 {

using Microsoft::WRL::ComPtr;

// What every object of this backend is, whatever its interface.
struct D3dOwned {};

// Not final: the swap chain adds its window and pacing. `InterfacePart` is what the layer's
// interface knows of the object: a texture is a GpuTexture, everything else a GpuObject.
template <class Interface, class InterfacePart = GpuObject>
class D3dObject : public InterfacePart, public D3dOwned {
public:
    template <class... InterfaceArguments>
    explicit D3dObject(ComPtr<Interface> object, InterfaceArguments&&... arguments)
        : InterfacePart(std::forward<InterfaceArguments>(arguments)...), com(std::move(object)) {}

    ComPtr<Interface> com;
};

// Every texture is held as a resource, whatever its dimension: views and mapping take either.
using D3dTexture = D3dObject<ID3D11Resource, GpuTexture>;

// Hands the reference over to the layer. Each kind is always held as the same interface,
// which is what interfaceOf asks for.
template <class Kind, class Interface>
GpuRef<Kind> makeRef(ComPtr<Interface> object) {
    return GpuRef<Kind>(std::make_unique<D3dObject<Interface>>(std::move(object)));
}

inline TextureRef makeTextureRef(ComPtr<ID3D11Resource> texture,
                                 const TextureDescription& description, bool backBuffer) {
    return TextureRef(std::make_unique<D3dTexture>(std::move(texture), description, backBuffer));
}

// The interface behind a reference of this backend, borrowed for the call; null for an empty
// one (the interface hands the backend no foreign ones).
template <class Interface, class Kind>
Interface* interfaceOf(const GpuRef<Kind>& ref) {
    const auto* object = dynamic_cast<const D3dObject<Interface>*>(ref.get());
    return object != nullptr ? object->com.Get() : nullptr;
}

inline ID3D11Resource* resourceOf(const TextureRef& texture) {
    return dynamic_cast<const D3dTexture&>(*texture.get()).com.Get();
}

} // namespace tinkerloom::platform::d3d11
