// The objects the Direct3D 11 backend hands out: each holds one reference to a COM object,
// dropped with the object of the layer.
#pragma once

#include "platform/gpu/gpu_ref.hpp"

#include <windows.h>
#include <memory>
#include <utility>
#include <wrl/client.h>

namespace tinkerloom::platform::d3d11 {

using Microsoft::WRL::ComPtr;

// What every object of this backend is, whatever its interface.
class D3dGpuObject : public GpuObject {};

// Not final: the swap chain adds its window and pacing.
template <class Interface>
class D3dObject : public D3dGpuObject {
public:
    explicit D3dObject(ComPtr<Interface> object) : com(std::move(object)) {}

    ComPtr<Interface> com;
};

// Hands the reference over to the layer. Each kind is always held as the same interface
// (a texture as ID3D11Resource, whatever its dimension), which is what interfaceOf asks for.
template <class Kind, class Interface>
GpuRef<Kind> makeRef(ComPtr<Interface> object) {
    return GpuRef<Kind>(std::make_unique<D3dObject<Interface>>(std::move(object)));
}

// The interface behind a reference of this backend, borrowed for the call; null for an empty
// one (the interface hands the backend no foreign ones).
template <class Interface, class Kind>
Interface* interfaceOf(const GpuRef<Kind>& ref) {
    const auto* object = dynamic_cast<const D3dObject<Interface>*>(ref.get());
    return object != nullptr ? object->com.Get() : nullptr;
}

} // namespace tinkerloom::platform::d3d11
