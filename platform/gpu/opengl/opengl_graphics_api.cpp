/*
 * Carries out the layer's graphics calls on OpenGL. Each call first casts its references to this
 * backend's objects and checks that they share one DeviceCore; a reference that is empty or
 * foreign ends in an error status, an ignored call or an unbound slot. Calls that create OpenGL
 * names make the context current, build the state, and fill the caller's reference only after
 * takeErrors reports gpuOk. The setters record into the core's BoundState and raise stateChanged,
 * which the next draw carries to OpenGL. Compiled shader code travels as serialised bytes between
 * compileShaderFromFile and the shader and layout calls, which parse it again.
 */
#include "platform/gpu/opengl/opengl_graphics_api.hpp"

#include "gl_objects.hpp"
#include "platform/gpu/present_pacing.hpp"
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QScreen>
#include <QSurfaceFormat>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <thread>

namespace tinkerloom::platform {

namespace {

using namespace opengl;

// A compile that takes longer than this is stopped; real shader files take milliseconds.
constexpr std::chrono::milliseconds shaderCompileTimeLimit{2000};

// The clock used when the options name none. A time already past makes sleepUntil return at once,
// so present() needs no test of its own for a wait of zero.
class SteadyPresentClock final : public PresentClock {
public:
    PresentPacer::Clock::time_point now() override { return PresentPacer::Clock::now(); }
    void sleepUntil(PresentPacer::Clock::time_point time) override {
        std::this_thread::sleep_until(time);
    }
};

SteadyPresentClock steadyPresentClock; // holds no state, so every backend may share it

// In hertz. The window pointer can be null because the core holds it weakly and may outlive the
// window; then, or without a screen, 60 keeps the pacing model supplied with a usable rate.
double refreshRateOf(const QWindow* window) {
    return window != nullptr && window->screen() != nullptr ? window->screen()->refreshRate()
                                                            : 60.0;
}

GLenum textureTarget(TextureDimension dimension) {
    return dimension == TextureDimension::oneD ? GL_TEXTURE_1D : GL_TEXTURE_2D;
}

// Brings the caller's semantic names to the upper case that LayoutElement stores. The lambda takes
// unsigned char because std::toupper is undefined for the negative values a plain char can hold.
std::string upperCase(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// The core of a device, context or swap chain reference; null for empty or foreign ones.
template <class State, class Kind>
DeviceCore* coreOf(const GpuRef<Kind>& ref) {
    // The pointer returned is borrowed: it stays valid while the caller's reference, or another
    // object of the same device, holds the core.
    GlObject<State>* object = objectOf<State>(ref);
    return object == nullptr ? nullptr : object->core.get();
}

// The state behind a reference of this backend made by the same device; null otherwise.
template <class State, class Kind>
std::shared_ptr<const State> stateOf(const GpuRef<Kind>& ref, const DeviceCore* core) {
    GlObject<State>* object = objectOf<State>(ref);
    // An OpenGL name means something only in the context that made it, so an object of another
    // device counts as no object. The setters store the null they get here, which unbinds the
    // slot.
    if (object == nullptr || object->core.get() != core) {
        return nullptr;
    }
    return object->state;
}

// The common part of createVertexShader and createPixelShader: parses the serialised code,
// compiles its GLSL and keeps the reflection. `out` is written only on success; on failure the
// half-built state is simply released.
GpuStatus makeShader(const DeviceRef& device, std::span<const std::byte> code, ShaderStage stage,
                     std::shared_ptr<ShaderState>& out) {
    DeviceCore* core = coreOf<DeviceState>(device);
    if (core == nullptr) {
        return gpuInvalidArgument;
    }
    std::optional<CompiledShader> compiled = parseCompiledShader(code);
    // The stage is part of the serialised code, so pixel shader code handed to createVertexShader
    // is refused here, before the context is touched.
    if (!compiled || compiled->stage != stage) {
        return gpuInvalidArgument;
    }
    // Drawing and state setting leave their OpenGL errors unread. beginCreation drops those, so
    // that the takeErrors below reports this shader's errors and not older ones.
    if (!core->beginCreation()) {
        return gpuMakeCurrentFailed;
    }
    QOpenGLFunctions_3_3_Core& gl = core->gl();
    auto state = std::make_shared<ShaderState>();
    state->core = objectOf<DeviceState>(device)->core;
    state->name =
        gl.glCreateShader(stage == ShaderStage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    // `source` points into compiled->glsl, so the string must stay unchanged until glShaderSource
    // has copied it. That is why it is cleared only at the end.
    const char* source = compiled->glsl.c_str();
    const auto length = static_cast<GLint>(compiled->glsl.size());
    gl.glShaderSource(state->name, 1, &source, &length);
    gl.glCompileShader(state->name);
    GLint compiledOk = GL_FALSE;
    gl.glGetShaderiv(state->name, GL_COMPILE_STATUS, &compiledOk);
    // A shader that fails to compile raises no OpenGL error; it only sets its compile status.
    // Hence two checks: this one for errors such as running out of memory, the next for GLSL that
    // the driver turned down.
    if (const GpuStatus status = core->takeErrors(); status != gpuOk) {
        return status;
    }
    if (compiledOk != GL_TRUE) {
        return gpuShaderRejected;
    }
    compiled->glsl.clear();
    state->compiled = std::move(*compiled);
    out = std::move(state);
    return gpuOk;
}

} // namespace

// Filling in the clock here lets present() use the pointer without testing it. A clock given by
// the caller is borrowed and never deleted.
OpenGlGraphicsApi::OpenGlGraphicsApi(OpenGlOptions options) : options_(options) {
    if (options_.clock == nullptr) {
        options_.clock = &steadyPresentClock;
    }
}

GpuStatus OpenGlGraphicsApi::createDeviceAndSwapChain(WindowHandle window,
                                                      const SwapChainDescription& description,
                                                      SwapChainRef& swapChain, DeviceRef& device,
                                                      ContextRef& context) {
    // One or two buffers are accepted, and only formats with a known texel size; a count of 0 or 3
    // gives gpuUnsupported before any context is made.
    if (description.bufferCount < 1 || description.bufferCount > 2 ||
        bytesPerTexel(description.format) == 0) {
        return gpuUnsupported;
    }
    std::shared_ptr<DeviceCore> core;
    const GpuStatus status = DeviceCore::create(static_cast<QWindow*>(window.native), core);
    if (status != gpuOk) {
        return status;
    }
    // All three references share one core, so the context lives until the last of them, and of the
    // objects made from them, is gone. Their state pointers are null: use coreOf on them, since
    // stateOf would yield null even for a valid one.
    swapChain = makeRef<SwapChainState, SwapChainKind>(core, nullptr);
    device = makeRef<DeviceState, DeviceKind>(core, nullptr);
    context = makeRef<ContextState, ContextKind>(core, nullptr);
    return gpuOk;
}

// Each call makes a new texture object standing for the window's buffer. It has no OpenGL name and
// an empty CPU copy, and it is the emptiness of that copy that makes mapDiscard refuse it.
GpuStatus OpenGlGraphicsApi::getBackBuffer(const SwapChainRef& swapChain, TextureRef& backBuffer) {
    DeviceCore* core = coreOf<SwapChainState>(swapChain);
    if (core == nullptr) {
        return gpuInvalidArgument;
    }
    auto state = std::make_shared<TextureState>();
    state->core = objectOf<SwapChainState>(swapChain)->core;
    state->backBuffer = true;
    // The size is read at this moment, in device pixels; a reference taken before the window is
    // resized still describes the old size.
    const auto [width, height] = core->framebufferSize();
    state->description.width = static_cast<std::uint32_t>(width);
    state->description.height = static_cast<std::uint32_t>(height);
    state->description.format = PixelFormat::red8Green8Blue8Alpha8;
    backBuffer = makeRef<TextureState, TextureKind>(objectOf<SwapChainState>(swapChain)->core,
                                                    std::move(state));
    return gpuOk;
}

// Answers in device pixels with the origin at 0, 0. A window without a platform handle has not
// been created yet, so it gives false and leaves `rect` alone.
bool OpenGlGraphicsApi::getClientRect(WindowHandle window, ClientRect& rect) {
    auto* qtWindow = static_cast<QWindow*>(window.native);
    if (qtWindow == nullptr || qtWindow->handle() == nullptr) {
        return false;
    }
    const qreal ratio = qtWindow->devicePixelRatio();
    // Qt's sizes are in device-independent pixels and the ratio may be fractional, so the product
    // is rounded to the nearest pixel: 801 wide at a ratio of 1.5 is 1201.5, which becomes 1202.
    rect = ClientRect{0, 0, static_cast<int>(std::lround(qtWindow->width() * ratio)),
                      static_cast<int>(std::lround(qtWindow->height() * ratio))};
    return true;
}

// Paces the caller, then swaps. DeviceCore::swap expects the pacing to be done already, so the
// order matters; it also means that a call ending in gpuOccluded has waited like any other.
GpuStatus OpenGlGraphicsApi::present(const SwapChainRef& swapChain, std::uint32_t syncInterval) {
    DeviceCore* core = coreOf<SwapChainState>(swapChain);
    if (core == nullptr) {
        return gpuInvalidArgument;
    }
    // The layer cannot tell whether a driver that takes the swap interval keeps it (Mesa's
    // EGL on a virtual X server takes 1 and ignores it), so its own model of the queue
    // always applies; where the driver keeps the interval, the driver's queue holds the
    // caller first and the model's stays short.
    if (options_.ownPacing) {
        // The model is told the time of the call, before the wait, and answers with the moment the
        // caller may go on. Reading the clock after sleeping would count the wait as the caller's
        // own time.
        const PresentPacer::Presentation paced =
            core->pacer.present(options_.clock->now(), syncInterval, refreshRateOf(core->window()));
        options_.clock->sleepUntil(paced.callerResumes);
    }
    return core->swap(syncInterval);
}

// Gives a view of the window's buffer, the one target this backend draws to. The view carries no
// data; setRenderTarget and clearRenderTarget look only at which core it belongs to.
GpuStatus OpenGlGraphicsApi::createRenderTargetView(const DeviceRef& device,
                                                    const TextureRef& backBuffer,
                                                    RenderTargetRef& renderTarget) {
    DeviceCore* core = coreOf<DeviceState>(device);
    GlObject<TextureState>* texture = objectOf<TextureState>(backBuffer);
    if (core == nullptr || texture == nullptr || texture->core.get() != core) {
        return gpuInvalidArgument;
    }
    if (!texture->state->backBuffer) {
        return gpuUnsupported; // the layer draws into the window only
    }
    renderTarget = makeRef<RenderTargetState, RenderTargetKind>(
        objectOf<DeviceState>(device)->core, std::make_shared<RenderTargetState>());
    return gpuOk;
}

// Makes a vertex buffer of exactly byteWidth bytes. Without initial data its contents are
// undefined; with more than byteWidth bytes the surplus is ignored.
GpuStatus OpenGlGraphicsApi::createBuffer(const DeviceRef& device,
                                          const BufferDescription& description,
                                          std::span<const std::byte> initialData,
                                          BufferRef& buffer) {
    DeviceCore* core = coreOf<DeviceState>(device);
    // glBufferData reads byteWidth bytes whatever the span's length, so a shorter span would be
    // read past its end: 48 bytes for a 64-byte buffer are refused.
    if (core == nullptr || description.byteWidth == 0 ||
        (!initialData.empty() && initialData.size() < description.byteWidth)) {
        return gpuInvalidArgument;
    }
    if (!core->beginCreation()) {
        return gpuMakeCurrentFailed;
    }
    auto state = std::make_shared<BufferState>();
    state->core = objectOf<DeviceState>(device)->core;
    state->description = description;
    QOpenGLFunctions_3_3_Core& gl = core->gl();
    gl.glGenBuffers(1, &state->name);
    gl.glBindBuffer(GL_ARRAY_BUFFER, state->name);
    gl.glBufferData(GL_ARRAY_BUFFER, description.byteWidth,
                    initialData.empty() ? nullptr : initialData.data(), GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (const GpuStatus status = core->takeErrors(); status != gpuOk) {
        return status;
    }
    // The owner is fetched in a statement of its own because the order in which arguments are
    // evaluated is unspecified: in a single call, `state` could be moved from before its core was
    // read. The other creation calls that move `state` this way do the same.
    std::shared_ptr<DeviceCore> owner = state->core.lock();
    buffer = makeRef<BufferState, BufferKind>(std::move(owner), std::move(state));
    return gpuOk;
}

// Blending needs no OpenGL object, so the description is just stored for the draw to apply, and
// the context need not be current.
GpuStatus OpenGlGraphicsApi::createBlendState(const DeviceRef& device, BlendDescription description,
                                              BlendStateRef& blendState) {
    if (coreOf<DeviceState>(device) == nullptr) {
        return gpuInvalidArgument;
    }
    auto state = std::make_shared<opengl::BlendState>();
    state->description = description;
    blendState = makeRef<opengl::BlendState, BlendStateKind>(objectOf<DeviceState>(device)->core,
                                                             std::move(state));
    return gpuOk;
}

// Makes a texture with one level and a zero-filled CPU copy of the same size. The OpenGL side
// starts with undefined contents and gets its first texels when unmap uploads the copy.
GpuStatus OpenGlGraphicsApi::createTexture(const DeviceRef& device,
                                           const TextureDescription& description,
                                           TextureRef& texture) {
    DeviceCore* core = coreOf<DeviceState>(device);
    const bool oneD = description.dimension == TextureDimension::oneD;
    if (core == nullptr || description.width == 0 || description.height == 0 ||
        (oneD && description.height != 1) || bytesPerTexel(description.format) == 0) {
        return gpuInvalidArgument;
    }
    if (!core->beginCreation()) {
        return gpuMakeCurrentFailed;
    }
    QOpenGLFunctions_3_3_Core& gl = core->gl();
    GLint largest = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Checked before the CPU copy is allocated, so an oversized request costs no memory. `largest`
    // starts at 0, so if the query wrote nothing, every size would be refused.
    if (description.width > static_cast<std::uint32_t>(largest) ||
        description.height > static_cast<std::uint32_t>(largest)) {
        return gpuInvalidArgument;
    }
    auto state = std::make_shared<TextureState>();
    state->core = objectOf<DeviceState>(device)->core;
    state->description = description;
    // The cast comes first so that the product is worked out in size_t; in 32 bits, 65536 by 65536
    // would wrap to 0. Rows are packed without padding, which is the pitch mapDiscard reports.
    state->cpuCopy.assign(static_cast<std::size_t>(description.width) * description.height *
                              bytesPerTexel(description.format),
                          std::byte{0});
    const GLenum target = textureTarget(description.dimension);
    gl.glGenTextures(1, &state->name);
    // Binding on the upload unit leaves the textures on the units that shaders read as they were,
    // so no bound state has to be marked as changed.
    gl.glActiveTexture(GL_TEXTURE0 + uploadTextureUnit);
    gl.glBindTexture(target, state->name);
    // Only level 0 exists. With the default maximum level, the mipmapping minification filter that
    // createSamplerState sets would make the texture incomplete, and shaders would not read its
    // texels.
    gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    // These settings count only while no sampler object is bound to the unit; a bound sampler
    // overrides them.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (oneD) {
        // With a null pointer only storage is allocated, so GL_BGRA here says nothing about the
        // texels that arrive later.
        gl.glTexImage1D(target, 0, GL_RGBA8, static_cast<GLsizei>(description.width), 0, GL_BGRA,
                        GL_UNSIGNED_BYTE, nullptr);
    } else {
        gl.glTexImage2D(target, 0, GL_RGBA8, static_cast<GLsizei>(description.width),
                        static_cast<GLsizei>(description.height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                        nullptr);
    }
    gl.glBindTexture(target, 0);
    if (const GpuStatus status = core->takeErrors(); status != gpuOk) {
        return status;
    }
    std::shared_ptr<DeviceCore> owner = state->core.lock();
    texture = makeRef<TextureState, TextureKind>(std::move(owner), std::move(state));
    return gpuOk;
}

GpuStatus
OpenGlGraphicsApi::createShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                            const ShaderResourceViewDescription& description,
                                            ShaderResourceViewRef& view) {
    DeviceCore* core = coreOf<DeviceState>(device);
    GlObject<TextureState>* textureObject = objectOf<TextureState>(texture);
    if (core == nullptr || textureObject == nullptr || textureObject->core.get() != core) {
        return gpuInvalidArgument;
    }
    const TextureDescription& textureDescription = textureObject->state->description;
    // A view must have its texture's dimension. Its format may be PixelFormat::unknown, which
    // accepts whatever the texture has, but a named format must be the same: there is no
    // reinterpretation.
    if (description.dimension != textureDescription.dimension ||
        (description.format != PixelFormat::unknown &&
         description.format != textureDescription.format)) {
        return gpuInvalidArgument;
    }
    auto state = std::make_shared<ViewState>();
    // The view shares the texture's state, so the texture stays alive while a view of it exists or
    // is bound, even after the caller has released the texture reference.
    state->texture = textureObject->state;
    state->description = description;
    view = makeRef<ViewState, ShaderResourceViewKind>(objectOf<DeviceState>(device)->core,
                                                      std::move(state));
    return gpuOk;
}

GpuStatus OpenGlGraphicsApi::createSamplerState(const DeviceRef& device,
                                                SamplerDescription description,
                                                SamplerStateRef& sampler) {
    DeviceCore* core = coreOf<DeviceState>(device);
    if (core == nullptr) {
        return gpuInvalidArgument;
    }
    if (!core->beginCreation()) {
        return gpuMakeCurrentFailed;
    }
    QOpenGLFunctions_3_3_Core& gl = core->gl();
    auto state = std::make_shared<opengl::SamplerState>();
    state->core = objectOf<DeviceState>(device)->core;
    gl.glGenSamplers(1, &state->name);
    switch (description) {
    case SamplerDescription::pointClamped:
        gl.glSamplerParameteri(state->name, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        gl.glSamplerParameteri(state->name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glSamplerParameteri(state->name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glSamplerParameteri(state->name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glSamplerParameteri(state->name, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        // Keeps the level of detail from rising above 0, so the mipmapping filter always picks the
        // first level.
        gl.glSamplerParameterf(state->name, GL_TEXTURE_MAX_LOD, 0.0f);
        break;
    }
    if (const GpuStatus status = core->takeErrors(); status != gpuOk) {
        return status;
    }
    std::shared_ptr<DeviceCore> owner = state->core.lock();
    sampler = makeRef<opengl::SamplerState, SamplerStateKind>(std::move(owner), std::move(state));
    return gpuOk;
}

// The owner is taken from the new state, which is only there when makeShader succeeded; on failure
// `shader` keeps its old value.
GpuStatus OpenGlGraphicsApi::createVertexShader(const DeviceRef& device,
                                                std::span<const std::byte> code,
                                                VertexShaderRef& shader) {
    std::shared_ptr<ShaderState> state;
    const GpuStatus status = makeShader(device, code, ShaderStage::vertex, state);
    if (status == gpuOk) {
        std::shared_ptr<DeviceCore> owner = state->core.lock();
        shader = makeRef<ShaderState, VertexShaderKind>(std::move(owner), std::move(state));
    }
    return status;
}

GpuStatus OpenGlGraphicsApi::createPixelShader(const DeviceRef& device,
                                               std::span<const std::byte> code,
                                               PixelShaderRef& shader) {
    std::shared_ptr<ShaderState> state;
    const GpuStatus status = makeShader(device, code, ShaderStage::pixel, state);
    if (status == gpuOk) {
        std::shared_ptr<DeviceCore> owner = state->core.lock();
        shader = makeRef<ShaderState, PixelShaderKind>(std::move(owner), std::move(state));
    }
    return status;
}

// Works out each element's byte offset and checks that the layout feeds every input of the given
// vertex shader. Elements the shader does not read are accepted. The shader code serves only for
// this check and is not kept.
GpuStatus OpenGlGraphicsApi::createInputLayout(const DeviceRef& device,
                                               std::span<const VertexElement> elements,
                                               std::span<const std::byte> vertexShaderCode,
                                               InputLayoutRef& layout) {
    if (coreOf<DeviceState>(device) == nullptr) {
        return gpuInvalidArgument;
    }
    const std::optional<CompiledShader> shader = parseCompiledShader(vertexShaderCode);
    if (!shader || shader->stage != ShaderStage::vertex) {
        return gpuInvalidArgument;
    }
    auto state = std::make_shared<LayoutState>();
    std::uint32_t offset = 0;
    for (const VertexElement& element : elements) {
        if (element.semanticName.empty()) {
            return gpuInvalidArgument;
        }
        // An explicit offset also moves the point from which later elements are appended. With
        // three elements of 16 bytes, given as append, 32 and append, the offsets come out as 0,
        // 32 and 48.
        if (element.alignedByteOffset != appendAlignedElement) {
            offset = element.alignedByteOffset;
        }
        state->elements.push_back(
            {upperCase(element.semanticName), element.semanticIndex, element.format, offset});
        offset += vertexFormatSize(element.format);
    }
    // The elements' names are in upper case by now, but the shader's are compared as they are, so
    // the match relies on the parsed inputs being in upper case too.
    for (const ShaderVertexInput& input : shader->vertexInputs) {
        const bool given = std::any_of(state->elements.begin(), state->elements.end(),
                                       [&](const LayoutElement& element) {
                                           return element.semanticName == input.semanticName &&
                                                  element.semanticIndex == input.semanticIndex;
                                       });
        if (!given) {
            return gpuLayoutMismatch;
        }
    }
    layout = makeRef<LayoutState, InputLayoutKind>(objectOf<DeviceState>(device)->core,
                                                   std::move(state));
    return gpuOk;
}

// Needs no device or context: it turns HLSL into serialised code, and the driver sees the GLSL
// only when a shader is created from it. On success `firstError` is left untouched, on failure
// `code` is.
GpuStatus OpenGlGraphicsApi::compileShaderFromFile(const std::filesystem::path& file,
                                                   std::span<const ShaderMacro> macros,
                                                   std::string_view entryPoint,
                                                   std::string_view profile, ShaderCodeRef& code,
                                                   std::string& firstError) {
    ShaderCompileResult result =
        compileHlslFileBounded(file, macros, entryPoint, profile, shaderCompileTimeLimit);
    if (!result.succeeded) {
        firstError = std::move(result.firstError);
        return gpuCompileFailed;
    }
    auto compiled = std::make_unique<GlShaderCode>();
    compiled->code = serialiseCompiledShader(result.shader);
    code = ShaderCodeRef(std::move(compiled));
    return gpuOk;
}

// The span points into the object behind `code`, so it must not be used after the last reference
// to that object is released. An empty or foreign reference gives an empty span.
std::span<const std::byte> OpenGlGraphicsApi::shaderCode(const ShaderCodeRef& code) {
    const auto* compiled = dynamic_cast<const GlShaderCode*>(code.get());
    return compiled == nullptr ? std::span<const std::byte>{} : compiled->code;
}

void OpenGlGraphicsApi::setRenderTarget(const ContextRef& context,
                                        const RenderTargetRef& renderTarget) {
    if (DeviceCore* core = coreOf<ContextState>(context)) {
        // A flag is enough, since the window is the only target. An empty reference has a null
        // core, which never equals this one, so passing it unbinds the target.
        core->bound.renderTarget = coreOf<RenderTargetState>(renderTarget) == core;
        core->stateChanged = true;
    }
}

void OpenGlGraphicsApi::setViewport(const ContextRef& context, const Viewport& viewport) {
    if (DeviceCore* core = coreOf<ContextState>(context)) {
        core->bound.viewport = viewport;
        core->stateChanged = true;
    }
}

void OpenGlGraphicsApi::setBlendState(const ContextRef& context, const BlendStateRef& blendState) {
    if (DeviceCore* core = coreOf<ContextState>(context)) {
        core->bound.blend = stateOf<opengl::BlendState>(blendState, core);
        core->stateChanged = true;
    }
}

void OpenGlGraphicsApi::setPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                               const ShaderResourceViewRef& view) {
    DeviceCore* core = coreOf<ContextState>(context);
    // The slots are 0 to 15; a higher one is ignored and leaves the bound state as it was.
    if (core != nullptr && slot < core->bound.pixelShaderResources.size()) {
        core->bound.pixelShaderResources[slot] = stateOf<ViewState>(view, core);
        core->stateChanged = true;
    }
}

void OpenGlGraphicsApi::setPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                                              const SamplerStateRef& sampler) {
    DeviceCore* core = coreOf<ContextState>(context);
    if (core != nullptr && slot < core->bound.pixelShaderSamplers.size()) {
        core->bound.pixelShaderSamplers[slot] = stateOf<opengl::SamplerState>(sampler, core);
        core->stateChanged = true;
    }
}

void OpenGlGraphicsApi::setVertexShader(const ContextRef& context, const VertexShaderRef& shader) {
    if (DeviceCore* core = coreOf<ContextState>(context)) {
        core->bound.vertexShader = stateOf<ShaderState>(shader, core);
        core->stateChanged = true;
        // Called from both shader setters because either shader may be bound last. Linking happens
        // as soon as the pair is complete, so the cost does not fall on the first draw.
        core->prepareProgram();
    }
}

void OpenGlGraphicsApi::setPixelShader(const ContextRef& context, const PixelShaderRef& shader) {
    if (DeviceCore* core = coreOf<ContextState>(context)) {
        core->bound.pixelShader = stateOf<ShaderState>(shader, core);
        core->stateChanged = true;
        core->prepareProgram();
    }
}

void OpenGlGraphicsApi::setInputLayout(const ContextRef& context, const InputLayoutRef& layout) {
    if (DeviceCore* core = coreOf<ContextState>(context)) {
        core->bound.inputLayout = stateOf<LayoutState>(layout, core);
        core->stateChanged = true;
    }
}

void OpenGlGraphicsApi::setVertexBuffer(const ContextRef& context, std::uint32_t slot,
                                        const BufferRef& buffer, std::uint32_t stride,
                                        std::uint32_t offset) {
    DeviceCore* core = coreOf<ContextState>(context);
    // The bound state has room for one vertex buffer, so calls for other slots do nothing.
    if (core != nullptr && slot == 0) {
        core->bound.vertexBuffer = stateOf<BufferState>(buffer, core);
        core->bound.vertexStride = stride;
        core->bound.vertexOffset = offset;
        core->stateChanged = true;
    }
}

void OpenGlGraphicsApi::setPrimitiveTopology(const ContextRef& context,
                                             PrimitiveTopology topology) {
    if (DeviceCore* core = coreOf<ContextState>(context)) {
        core->bound.topology = topology;
        // The topology field already starts as a triangle list; this flag tells a topology that
        // was chosen from one that was never set.
        core->bound.topologySet = true;
        core->stateChanged = true;
    }
}

// Hands out the texture's CPU copy without touching OpenGL. The copy is not cleared, so it still
// holds what was last written, and unmap sends it back as a whole. The pointer belongs to the
// texture and must not outlive it.
GpuStatus OpenGlGraphicsApi::mapDiscard(const ContextRef& context, const TextureRef& texture,
                                        MappedTexture& mapping) {
    DeviceCore* core = coreOf<ContextState>(context);
    GlObject<TextureState>* object = objectOf<TextureState>(texture);
    if (core == nullptr || object == nullptr || object->core.get() != core) {
        return gpuInvalidArgument;
    }
    TextureState& state = *object->state;
    if (state.cpuCopy.empty()) { // the back buffer
        return gpuNotMappable;
    }
    if (state.mapped) {
        return gpuAlreadyMapped;
    }
    state.mapped = true;
    mapping.data = state.cpuCopy.data();
    // The distance in bytes between row starts, with no padding: 256 texels of 4 bytes give 1024.
    mapping.rowPitch = state.description.width * bytesPerTexel(state.description.format);
    return gpuOk;
}

void OpenGlGraphicsApi::unmap(const ContextRef& context, const TextureRef& texture) {
    DeviceCore* core = coreOf<ContextState>(context);
    GlObject<TextureState>* object = objectOf<TextureState>(texture);
    // An unmap without a matching map is ignored, so nothing is uploaded twice.
    if (core == nullptr || object == nullptr || object->core.get() != core ||
        !object->state->mapped) {
        return;
    }
    object->state->mapped = false;
    core->upload(*object->state);
}

void OpenGlGraphicsApi::clearRenderTarget(const ContextRef& context,
                                          const RenderTargetRef& renderTarget,
                                          const std::array<float, 4>& colour) {
    DeviceCore* core = coreOf<ContextState>(context);
    // Clears the target passed in, whether or not it is bound, provided it belongs to this
    // context's device. The core only notes the colour and clears before the next draw or swap.
    if (core != nullptr && coreOf<RenderTargetState>(renderTarget) == core) {
        core->clear(colour);
    }
}

void OpenGlGraphicsApi::draw(const ContextRef& context, std::uint32_t vertexCount,
                             std::uint32_t startVertex) {
    if (DeviceCore* core = coreOf<ContextState>(context)) {
        core->draw(vertexCount, startVertex);
    }
}

QSurfaceFormat openGlSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setVersion(3, 3);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    // No alpha channel: a window with one can turn see-through where a colour's alpha is 0.
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    // Qt's default interval is 1, which would make the driver wait for a vertical blank on top of
    // the pacing in present().
    format.setSwapInterval(0);
    return format;
}

} // namespace tinkerloom::platform
