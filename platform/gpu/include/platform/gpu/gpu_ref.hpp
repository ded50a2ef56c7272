// References to objects of the graphics layer. Each reference is either empty or holds
// exactly one reference to its object; releasing it (or letting it go) drops that reference.
#pragma once

#include <memory>
#include <utility>

namespace tinkerloom::platform {

// Base of every object a backend hands out. Backends keep whatever the object needs alive
// (a texture keeps its context) through their own shared state.
class GpuObject {
public:
    virtual ~GpuObject() = default;
};

template <class Kind>
class GpuRef {
public:
    GpuRef() = default;
    explicit GpuRef(std::unique_ptr<GpuObject> object) : object_(std::move(object)) {}

    GpuRef(const GpuRef&) = delete;
    GpuRef& operator=(const GpuRef&) = delete;
    GpuRef(GpuRef&& other) noexcept : object_(std::move(other.object_)) {}
    GpuRef& operator=(GpuRef&& other) noexcept {
        if (this != &other) {
            release();
            object_ = std::move(other.object_);
        }
        return *this;
    }
    ~GpuRef() { release(); }

    // Drops the reference; the reference is empty afterwards. Nothing happens when empty.
    void release() { object_.reset(); }

    explicit operator bool() const { return object_ != nullptr; }
    GpuObject* get() const { return object_.get(); }

private:
    std::unique_ptr<GpuObject> object_;
};

// One kind per role, so that a texture cannot be passed where a view is expected.
struct SwapChainKind {};
struct DeviceKind {};
struct ContextKind {};
struct RenderTargetKind {};
struct VertexShaderKind {};
struct PixelShaderKind {};
struct BufferKind {};
struct InputLayoutKind {};
struct BlendStateKind {};
struct TextureKind {}; // one- or two-dimensional, the back buffer included
struct ShaderResourceViewKind {};
struct SamplerStateKind {};
struct ShaderCodeKind {};

using SwapChainRef = GpuRef<SwapChainKind>;
using DeviceRef = GpuRef<DeviceKind>;
using ContextRef = GpuRef<ContextKind>;
using RenderTargetRef = GpuRef<RenderTargetKind>;
using VertexShaderRef = GpuRef<VertexShaderKind>;
using PixelShaderRef = GpuRef<PixelShaderKind>;
using BufferRef = GpuRef<BufferKind>;
using InputLayoutRef = GpuRef<InputLayoutKind>;
using BlendStateRef = GpuRef<BlendStateKind>;
using TextureRef = GpuRef<TextureKind>;
using ShaderResourceViewRef = GpuRef<ShaderResourceViewKind>;
using SamplerStateRef = GpuRef<SamplerStateKind>;
using ShaderCodeRef = GpuRef<ShaderCodeKind>;

} // namespace tinkerloom::platform
