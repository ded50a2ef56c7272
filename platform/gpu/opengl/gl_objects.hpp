// The objects the OpenGL backend hands out: each holds its device's core (keeping the context
// alive) and, for objects with OpenGL names, the state that owns them.
#pragma once

#include "platform/gpu/gpu_ref.hpp"
#include "platform/gpu/opengl/gl_device_core.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace tinkerloom::platform::opengl {

// States of the objects that have nothing of their own beyond the core.
struct SwapChainState {};
struct DeviceState {};
struct ContextState {};
struct RenderTargetState {};

// What every object of this backend is, whatever its kind.
struct GlGpuObject : GpuObject {};

template <class State>
struct GlObject final : GlGpuObject {
    GlObject(std::shared_ptr<DeviceCore> owner, std::shared_ptr<State> ownState)
        : core(std::move(owner)), state(std::move(ownState)) {}
    // Declared first, destroyed last: the state frees its names while the core still exists.
    std::shared_ptr<DeviceCore> core;
    std::shared_ptr<State> state;
};

// Compiled code belongs to no device.
struct GlShaderCode final : GlGpuObject {
    std::vector<std::byte> code;
};

// The object behind a reference that the interface has found to be this backend's; each kind
// of reference holds one kind of object.
template <class State, class Kind>
GlObject<State>& objectOf(const GpuRef<Kind>& ref) {
    return dynamic_cast<GlObject<State>&>(*ref.get());
}

template <class State, class Kind>
GpuRef<Kind> makeRef(std::shared_ptr<DeviceCore> core, std::shared_ptr<State> state) {
    return GpuRef<Kind>(std::make_unique<GlObject<State>>(std::move(core), std::move(state)));
}

} // namespace tinkerloom::platform::opengl
