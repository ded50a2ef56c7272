// The objects the OpenGL backend hands out: each holds its device's core (keeping the context
// alive) and, for objects with OpenGL names, the state that owns them.
#pragma once

#include "platform/gpu/gpu_ref.hpp"
#include "platform/gpu/gpu_texture.hpp"
#include "platform/gpu/opengl/gl_device_core.hpp"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace tinkerloom::platform::opengl {

// States of the objects that have nothing of their own beyond the core.
struct SwapChainState {};
struct DeviceState {};
struct ContextState {};
struct RenderTargetState {};

// What every object of this backend is, whatever its kind.
struct GlOwned {};

// The interface's part of an object: a texture carries what the interface checks it against.
template <class State>
struct InterfacePart {
    using type = GpuObject;
};
template <>
struct InterfacePart<TextureState> {
    using type = GpuTexture;
};

template <class State>
struct GlObject final : InterfacePart<State>::type, GlOwned {
    using Interface = typename InterfacePart<State>::type;
    template <class... InterfaceArguments>
    GlObject(std::shared_ptr<DeviceCore> owner, std::shared_ptr<State> ownState,
             InterfaceArguments&&... arguments)
        : Interface(std::forward<InterfaceArguments>(arguments)...), core(std::move(owner)),
          state(std::move(ownState)) {}
    // Declared first, destroyed last: the state frees its names while the core still exists.
    std::shared_ptr<DeviceCore> core;
    std::shared_ptr<State> state;
};

// Compiled code belongs to no device.
struct GlShaderCode final : GpuObject, GlOwned {
    std::vector<std::byte> code;
};

// The object behind a reference that the interface has found to be this backend's; each kind
// of reference holds one kind of object.
template <class State, class Kind>
GlObject<State>& objectOf(const GpuRef<Kind>& ref) {
    return dynamic_cast<GlObject<State>&>(*ref.get());
}

// For a texture, `arguments` are the GpuTexture's: its description and whether it is a back
// buffer.
template <class State, class Kind, class... InterfaceArguments>
GpuRef<Kind> makeRef(std::shared_ptr<DeviceCore> core, std::shared_ptr<State> state,
                     InterfaceArguments&&... arguments) {
    return GpuRef<Kind>(std::make_unique<GlObject<State>>(
        std::move(core), std::move(state), std::forward<InterfaceArguments>(arguments)...));
}

} // namespace tinkerloom::platform::opengl
