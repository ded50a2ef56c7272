// What one device of the OpenGL backend shares between its objects: the Qt context on the
// window, the resolved OpenGL functions, and the state bound on the immediate context. Every
// object the device makes keeps the core alive; the core goes, and the context with it, when
// the last of them is released.
#pragma once

#include "platform/gpu/gpu_descriptions.hpp"
#include "platform/gpu/gpu_status.hpp"
#include "platform/gpu/opengl/driver_swap_control.hpp"
#include "platform/gpu/present_pacing.hpp"
#include "platform/gpu/shader_compiler/compiled_shader.hpp"

#include <QPointer>
#include <QWindow>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFunctions_3_3_Core;

namespace tinkerloom::platform::opengl {

class DeviceCore;

// The OpenGL side of each kind of object. They hold the core weakly: when the core goes, the
// context has taken their OpenGL names with it.
struct TextureState {
    std::weak_ptr<DeviceCore> core;
    unsigned int name = 0; // 0 for the back buffer
    TextureDescription description;
    std::vector<std::byte> cpuCopy; // what a discarding map hands out
    ~TextureState();
};

struct ViewState {
    std::shared_ptr<TextureState> texture;
    ShaderResourceViewDescription description;
};

struct SamplerState {
    std::weak_ptr<DeviceCore> core;
    unsigned int name = 0;
    ~SamplerState();
};

struct BufferState {
    std::weak_ptr<DeviceCore> core;
    unsigned int name = 0;
    BufferDescription description;
    ~BufferState();
};

struct ShaderState {
    std::weak_ptr<DeviceCore> core;
    unsigned int name = 0;
    CompiledShader compiled; // the reflection; the GLSL is dropped after compiling
    ~ShaderState();
};

// An input layout element with its offset worked out.
struct LayoutElement {
    std::string semanticName; // upper case
    std::uint32_t semanticIndex = 0;
    VertexFormat format = VertexFormat::float4;
    std::uint32_t offset = 0;
};

struct LayoutState {
    std::vector<LayoutElement> elements;
};

struct BlendState {
    BlendDescription description;
};

// The state bound on the immediate context, as the objects' states; bound objects stay alive
// while bound, as they would on a Direct3D-style context.
struct BoundState {
    bool renderTarget = false;
    Viewport viewport;
    std::shared_ptr<const BlendState> blend;
    std::array<std::shared_ptr<const ViewState>, 16> pixelShaderResources;
    std::array<std::shared_ptr<const SamplerState>, 16> pixelShaderSamplers;
    std::shared_ptr<const ShaderState> vertexShader;
    std::shared_ptr<const ShaderState> pixelShader;
    std::shared_ptr<const LayoutState> inputLayout;
    std::shared_ptr<const BufferState> vertexBuffer;
    std::uint32_t vertexStride = 0;
    std::uint32_t vertexOffset = 0;
    PrimitiveTopology topology = PrimitiveTopology::triangleList;
    bool topologySet = false;
};

class DeviceCore {
public:
    // Makes a context of at least OpenGL 3.3 core on the window; gpuOk or why not.
    static GpuStatus create(QWindow* window, std::shared_ptr<DeviceCore>& core);
    ~DeviceCore();
    DeviceCore(const DeviceCore&) = delete;
    DeviceCore& operator=(const DeviceCore&) = delete;

    // Makes the context current on the window (or, with the window gone, on a small offscreen
    // surface); false when that fails.
    bool makeCurrent();
    // Makes the context current for an operation that reports OpenGL errors, dropping those
    // left by operations that report none (drawing, state setting).
    bool beginCreation();
    QOpenGLFunctions_3_3_Core& gl() { return *functions_; }
    QOpenGLContext& context() { return *context_; }
    QWindow* window() const { return window_; }
    // The status of the OpenGL errors raised since the last check: gpuOk, gpuOutOfMemory or
    // gpuDriverError.
    GpuStatus takeErrors();
    // The window's size in device pixels.
    std::pair<int, int> framebufferSize() const;

    BoundState bound;
    // A change of bound state that the next draw must carry to OpenGL.
    bool stateChanged = true;

    // Clears the window's buffer. The clear is carried out just before the next draw or swap,
    // so that texture uploads in between do not make the driver finish a half-built frame.
    void clear(const std::array<float, 4>& colour);
    void draw(std::uint32_t vertexCount, std::uint32_t startVertex);
    // Links the bound pair of shaders now, if both are bound and not yet linked.
    void prepareProgram();
    // Sends a texture's CPU copy to OpenGL.
    void upload(const TextureState& texture);
    // Copies the window's buffer as drawn so far into a 2D texture of its size, row for row
    // (row 0 the window's bottom row, where SV_POSITION counts from); gpuOk or the OpenGL
    // error.
    GpuStatus copyBackBuffer(const TextureState& texture);
    // Drops the linked programs that use a shader about to be deleted.
    void forgetShader(unsigned int shader);

    // The swap: the caller has done the pacing. The driver is handed the sync interval where
    // it offers swap control. Returns gpuOccluded for a window that is not exposed (nothing is
    // swapped).
    GpuStatus swap(std::uint32_t syncInterval);

    // The presentation queue of the window's swap chain, as the layer models it. It lives and
    // goes with the device, so a window made later never inherits it.
    PresentPacer pacer;

private:
    DeviceCore() = default;
    bool applyState();
    void applyColourMask();
    void carryOutClear();
    bool bindVertexInputs(const ShaderState& vertexShader, const LayoutState& layout);
    SwapControl findSwapControl();
    void setDriverSwapInterval(int interval);

    struct Program {
        unsigned int name = 0;
        bool linked = false;
    };
    // Programs by the pair of shader names they link, kept for the life of the device.
    std::map<std::pair<unsigned int, unsigned int>, Program> programs_;
    const Program* currentProgram_ = nullptr;

    QPointer<QWindow> window_;
    std::unique_ptr<QOpenGLContext> context_;
    QOpenGLFunctions_3_3_Core* functions_ = nullptr;
    std::unique_ptr<QOffscreenSurface> fallbackSurface_;
    unsigned int vertexArray_ = 0;
    bool swappedSinceCurrent_ = false;
    std::optional<std::array<float, 4>> pendingClear_;
    SwapControl swapControl_ = SwapControl::none;
    int driverSwapInterval_ = -1; // unknown
};

// Texture unit used for uploads, so that they never disturb the units the shaders read.
inline constexpr unsigned int uploadTextureUnit = 31;

} // namespace tinkerloom::platform::opengl
