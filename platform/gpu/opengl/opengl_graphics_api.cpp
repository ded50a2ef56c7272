/*
 * Carries out the graphics interface on OpenGL by unpacking references into the backend's own
 * states and passing the work to the device core they share. Calls that create OpenGL objects
 * first make the core's context current, and fill in the caller's reference once the core reports
 * no errors. Setters record what is bound in the core and raise stateChanged for the next draw;
 * the two shader setters also have the pair linked at once. Shader files are checked, compiled and
 * serialised to bytes, which are parsed again to create shaders, match input layouts and list the
 * textures read. Presenting waits as the core's pacer says and then swaps.
 */
#include "platform/gpu/opengl/opengl_graphics_api.hpp"

#include "gl_objects.hpp"
#include "platform/gpu/present_pacing.hpp"
#include "platform/gpu/shader_check/shader_check.hpp"
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QScreen>
#include <QSurfaceFormat>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <thread>

namespace tinkerloom::platform {

namespace {

using namespace opengl;

// A compile that takes longer than this is stopped; real shader files take milliseconds.
constexpr std::chrono::milliseconds shaderCompileTimeLimit{2000};

class SteadyPresentClock final : public PresentClock {
public:
    PresentPacer::Clock::time_point now() override { return PresentPacer::Clock::now(); }
    void sleepUntil(PresentPacer::Clock::time_point time) override {
        // A time already past returns at once, so a caller that is late is not held any longer.
        std::this_thread::sleep_until(time);
    }
};

SteadyPresentClock steadyPresentClock; // holds no state, so every backend may share it

// Asked anew at each paced present, so a window moved to another screen is paced by that screen's
// rate. The core's window pointer turns null once the window is destroyed; 60 Hz, about 16.7 ms a
// blank, then stands in.
double refreshRateOf(const QWindow* window) {
    return window != nullptr && window->screen() != nullptr ? window->screen()->refreshRate()
                                                            : 60.0;
}

// OpenGL ties a texture name to the target it is first bound to, so later binds must work out the
// target from the same description.
GLenum textureTarget(TextureDimension dimension) {
    return dimension == TextureDimension::oneD ? GL_TEXTURE_1D : GL_TEXTURE_2D;
}

// The match between layout elements and shader inputs compares names exactly, so "Position" from a
// caller has to become "POSITION" first.
std::string upperCase(std::string_view text) {
    std::string upper(text);
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // be; taking each byte as unsigned char avoids that.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// The core of a device, context or swap chain reference.
template <class State, class Kind>
DeviceCore& coreOf(const GpuRef<Kind>& ref) {
    // A borrowed reference: the share held by the object behind ref is what keeps the core alive,
    // so that object must outlast its use.
    return *objectOf<State>(ref).core;
}

// Whether the object was made by the device whose core this is: objects of one device are
// names in its context alone.
template <class State, class Kind>
bool madeBy(const GpuRef<Kind>& ref, const DeviceCore& core) {
    // Compares the cores' addresses. The names themselves cannot tell devices apart, since name 5
    // may exist in two contexts and mean two different things.
    return objectOf<State>(ref).core.get() == &core;
}

// The state behind an object to bind if the same device made it; null for an empty one or one
// of another device, which unbinds.
template <class State, class Kind>
std::shared_ptr<const State> stateOf(const GpuRef<Kind>& ref, const DeviceCore& core) {
    // The empty test has to come first, because madeBy looks inside the object.
    if (!ref || !madeBy<State>(ref, core)) {
        return nullptr;
    }
    return objectOf<State>(ref).state;
}

// Turns serialised code into an OpenGL shader for one stage. `out` is written on success alone; on
// a failing return the half-made state goes out of scope and cleaning up is left to its
// destructor.
GpuStatus makeShader(const DeviceRef& device, std::span<const std::byte> code, ShaderStage stage,
                     std::shared_ptr<ShaderState>& out) {
    std::optional<CompiledShader> compiled = parseCompiledShader(code);
    // The bytes carry their own stage, so pixel shader code handed to vertex shader creation is
    // refused here, before the context is touched.
    if (!compiled || compiled->stage != stage) {
        return gpuInvalidArgument;
    }
    DeviceCore& core = coreOf<DeviceState>(device);
    // Also drops errors left by earlier draws; without that, takeErrors below would blame this
    // shader for them.
    if (!core.beginCreation()) {
        return gpuMakeCurrentFailed;
    }
    QOpenGLFunctions_3_3_Core& gl = core.gl();
    auto state = std::make_shared<ShaderState>();
    // Set before a name exists, so that a state dropped on a failing return already knows which
    // context its name belongs to.
    state->core = objectOf<DeviceState>(device).core;
    state->name =
        gl.glCreateShader(stage == ShaderStage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    // Points into compiled->glsl, which must stay unchanged until glShaderSource has copied it.
    // The length is passed along, so OpenGL does not look for a terminating zero.
    const char* source = compiled->glsl.c_str();
    const auto length = static_cast<GLint>(compiled->glsl.size());
    gl.glShaderSource(state->name, 1, &source, &length);
    gl.glCompileShader(state->name);
    GLint compiledOk = GL_FALSE;
    gl.glGetShaderiv(state->name, GL_COMPILE_STATUS, &compiledOk);
    // Two separate checks are needed: source that does not compile raises no OpenGL error and
    // shows up in the compile status alone, while running out of memory is reported here under its
    // own status.
    if (const GpuStatus status = core.takeErrors(); status != gpuOk) {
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

OpenGlGraphicsApi::OpenGlGraphicsApi(OpenGlOptions options) : options_(options) {
    // From here on the clock is not null, which doPresent relies on when it reads it without a
    // test.
    if (options_.clock == nullptr) {
        options_.clock = &steadyPresentClock;
    }
}

// Tells this backend's objects by their GlOwned base. It does not say which device made them;
// madeBy answers that.
bool OpenGlGraphicsApi::owns(const GpuObject& object) const {
    return dynamic_cast<const GlOwned*>(&object) != nullptr;
}

GpuStatus OpenGlGraphicsApi::doCreateDeviceAndSwapChain(WindowHandle window,
                                                        const SwapChainDescription& description,
                                                        SwapChainRef& swapChain, DeviceRef& device,
                                                        ContextRef& context) {
    // The description is checked but not passed on: the core is made from the window alone, so a
    // buffer count of 1 and one of 2 lead to the same result. A texel size of 0 means a format
    // that cannot be used here.
    if (description.bufferCount < 1 || description.bufferCount > 2 ||
        bytesPerTexel(description.format) == 0) {
        return gpuUnsupported;
    }
    std::shared_ptr<DeviceCore> core;
    const GpuStatus status = DeviceCore::create(static_cast<QWindow*>(window.native), core);
    if (status != gpuOk) {
        return status;
    }
    // Three references to one core, with no state of their own, hence the nullptr. Any one of them
    // keeps the context alive, and madeBy accepts their objects as one device's because the core
    // is the same.
    swapChain = makeRef<SwapChainState, SwapChainKind>(core, nullptr);
    device = makeRef<DeviceState, DeviceKind>(core, nullptr);
    context = makeRef<ContextState, ContextKind>(core, nullptr);
    return gpuOk;
}

GpuStatus OpenGlGraphicsApi::doGetBackBuffer(const SwapChainRef& swapChain,
                                             TextureRef& backBuffer) {
    const std::shared_ptr<DeviceCore>& core = objectOf<SwapChainState>(swapChain).core;
    // The name stays 0 and the CPU copy stays empty, as the window's buffer is no texture object.
    // The size is a snapshot: after the window is resized, a new call is needed to see the new
    // size.
    auto state = std::make_shared<TextureState>();
    state->core = core;
    const auto [width, height] = core->framebufferSize();
    state->description.width = static_cast<std::uint32_t>(width);
    state->description.height = static_cast<std::uint32_t>(height);
    state->description.format = PixelFormat::red8Green8Blue8Alpha8;
    // Copied out beforehand because state is moved from in the call below, and arguments may be
    // evaluated in any order.
    const TextureDescription description = state->description;
    backBuffer = makeRef<TextureState, TextureKind>(core, std::move(state), description, true);
    return gpuOk;
}

bool OpenGlGraphicsApi::doGetClientRect(WindowHandle window, ClientRect& rect) {
    auto* qtWindow = static_cast<QWindow*>(window.native);
    // Until Qt has created the native window there is no handle, and so no client area to report.
    if (qtWindow->handle() == nullptr) {
        return false;
    }
    // Qt gives sizes in device-independent pixels, the layer wants device pixels. At a ratio of
    // 1.25 a width of 803 gives 1003.75, which rounds to 1004.
    const qreal ratio = qtWindow->devicePixelRatio();
    rect = ClientRect{0, 0, static_cast<int>(std::lround(qtWindow->width() * ratio)),
                      static_cast<int>(std::lround(qtWindow->height() * ratio))};
    return true;
}

GpuStatus OpenGlGraphicsApi::doPresent(const SwapChainRef& swapChain, std::uint32_t syncInterval) {
    DeviceCore& core = coreOf<SwapChainState>(swapChain);
    // The layer cannot tell whether a driver that takes the swap interval keeps it (Mesa's
    // EGL on a virtual X server takes 1 and ignores it), so its own model of the queue
    // always applies; where the driver keeps the interval, the driver's queue holds the
    // caller first and the model's stays short.
    if (options_.ownPacing) {
        // The pacer is told of the presentation before the swap is tried, so one that then returns
        // gpuOccluded has gone through the model too.
        const PresentPacer::Presentation paced =
            core.pacer.present(options_.clock->now(), syncInterval, refreshRateOf(core.window()));
        // The wait belongs before the swap, since DeviceCore::swap expects its caller to have done
        // the pacing.
        options_.clock->sleepUntil(paced.callerResumes);
    }
    return core.swap(syncInterval);
}

GpuStatus OpenGlGraphicsApi::doCreateRenderTargetView(const DeviceRef& device,
                                                      const TextureRef& backBuffer,
                                                      RenderTargetRef& renderTarget) {
    const std::shared_ptr<DeviceCore>& core = objectOf<DeviceState>(device).core;
    if (!madeBy<TextureState>(backBuffer, *core)) {
        return gpuInvalidArgument;
    }
    // The texture served to prove the device and is not recorded. The core draws to the window's
    // buffer, so being bound is a plain yes or no there.
    renderTarget =
        makeRef<RenderTargetState, RenderTargetKind>(core, std::make_shared<RenderTargetState>());
    return gpuOk;
}

GpuStatus OpenGlGraphicsApi::doCreateBuffer(const DeviceRef& device,
                                            const BufferDescription& description,
                                            std::span<const std::byte> initialData,
                                            BufferRef& buffer) {
    const std::shared_ptr<DeviceCore>& core = objectOf<DeviceState>(device).core;
    if (!core->beginCreation()) {
        return gpuMakeCurrentFailed;
    }
    auto state = std::make_shared<BufferState>();
    state->core = core;
    state->description = description;
    QOpenGLFunctions_3_3_Core& gl = core->gl();
    gl.glGenBuffers(1, &state->name);
    gl.glBindBuffer(GL_ARRAY_BUFFER, state->name);
    // With no initial data the storage is allocated but its contents are undefined. With data,
    // OpenGL reads byteWidth bytes from the pointer, so the span must hold at least that many.
    gl.glBufferData(GL_ARRAY_BUFFER, description.byteWidth,
                    initialData.empty() ? nullptr : initialData.data(), GL_STATIC_DRAW);
    // Leaves nothing bound, so that a later call on GL_ARRAY_BUFFER cannot change this buffer by
    // accident.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (const GpuStatus status = core->takeErrors(); status != gpuOk) {
        return status;
    }
    buffer = makeRef<BufferState, BufferKind>(core, std::move(state));
    return gpuOk;
}

GpuStatus OpenGlGraphicsApi::doCreateBlendState(const DeviceRef& device,
                                                BlendDescription description,
                                                BlendStateRef& blendState) {
    // OpenGL has no blend objects: the description is simply kept, and the context need not be
    // current.
    auto state = std::make_shared<opengl::BlendState>();
    state->description = description;
    blendState = makeRef<opengl::BlendState, BlendStateKind>(objectOf<DeviceState>(device).core,
                                                             std::move(state));
    return gpuOk;
}

GpuStatus OpenGlGraphicsApi::doCreateTexture(const DeviceRef& device,
                                             const TextureDescription& description,
                                             TextureRef& texture) {
    const std::shared_ptr<DeviceCore>& core = objectOf<DeviceState>(device).core;
    if (!core->beginCreation()) {
        return gpuMakeCurrentFailed;
    }
    QOpenGLFunctions_3_3_Core& gl = core->gl();
    // Starts at 0, so if the query fails every texture with a size is refused. The test comes
    // before the CPU copy is allocated, so an oversized request costs no memory.
    GLint largest = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (description.width > static_cast<std::uint32_t>(largest) ||
        description.height > static_cast<std::uint32_t>(largest)) {
        return gpuInvalidArgument;
    }
    auto state = std::make_shared<TextureState>();
    state->core = core;
    state->description = description;
    // Widened before multiplying: 32768 by 32768 texels of 4 bytes is 2^32, which would wrap to 0
    // in 32 bits. The zeros are what a first map shows before anything is written.
    state->cpuCopy.assign(static_cast<std::size_t>(description.width) * description.height *
                              bytesPerTexel(description.format),
                          std::byte{0});
    const GLenum target = textureTarget(description.dimension);
    gl.glGenTextures(1, &state->name);
    gl.glActiveTexture(GL_TEXTURE0 + uploadTextureUnit);
    gl.glBindTexture(target, state->name);
    // OpenGL expects levels up to 1000 by default. With one level and a mipmap filter, such as the
    // sampler state below sets, the texture would be incomplete and sample as black.
    gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointers reserve storage without filling it; the texels come with a later upload.
    // The target has to fit the call, as glTexImage1D and glTexImage2D each accept their own.
    if (description.dimension == TextureDimension::oneD) {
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
    // Other textures get their texels when they are first unmapped; a copy target is not meant to
    // be mapped, so its zeros are sent now.
    if (description.copyTarget) {
        // Filled by copies only: its zeros went to OpenGL with the upload below.
        core->upload(*state);
        // Has to follow the upload, which reads the copy.
        state->cpuCopy = {};
    }
    texture = makeRef<TextureState, TextureKind>(core, std::move(state), description, false);
    return gpuOk;
}

GpuStatus
OpenGlGraphicsApi::doCreateShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                              const ShaderResourceViewDescription& description,
                                              ShaderResourceViewRef& view) {
    const std::shared_ptr<DeviceCore>& core = objectOf<DeviceState>(device).core;
    if (!madeBy<TextureState>(texture, *core)) {
        return gpuInvalidArgument;
    }
    auto state = std::make_shared<ViewState>();
    // Shared ownership: the texture lives on while a view of it does, even after the caller has
    // released the texture itself.
    state->texture = objectOf<TextureState>(texture).state;
    state->description = description;
    view = makeRef<ViewState, ShaderResourceViewKind>(core, std::move(state));
    return gpuOk;
}

GpuStatus OpenGlGraphicsApi::doCreateSamplerState(const DeviceRef& device,
                                                  SamplerDescription description,
                                                  SamplerStateRef& sampler) {
    const std::shared_ptr<DeviceCore>& core = objectOf<DeviceState>(device).core;
    if (!core->beginCreation()) {
        return gpuMakeCurrentFailed;
    }
    QOpenGLFunctions_3_3_Core& gl = core->gl();
    auto state = std::make_shared<opengl::SamplerState>();
    state->core = core;
    gl.glGenSamplers(1, &state->name);
    // There is no default label, so compilers that check enum switches can point out a description
    // added without parameters.
    switch (description) {
    case SamplerDescription::pointClamped:
        // While a sampler is bound to a unit, its parameters replace the texture's own. The mipmap
        // filter together with a largest level of detail of 0 comes down to reading level 0.
        gl.glSamplerParameteri(state->name, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        gl.glSamplerParameteri(state->name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glSamplerParameteri(state->name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glSamplerParameteri(state->name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glSamplerParameteri(state->name, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        gl.glSamplerParameterf(state->name, GL_TEXTURE_MAX_LOD, 0.0f);
        break;
    }
    if (const GpuStatus status = core->takeErrors(); status != gpuOk) {
        return status;
    }
    sampler = makeRef<opengl::SamplerState, SamplerStateKind>(core, std::move(state));
    return gpuOk;
}

GpuStatus OpenGlGraphicsApi::doCreateVertexShader(const DeviceRef& device,
                                                  std::span<const std::byte> code,
                                                  VertexShaderRef& shader) {
    std::shared_ptr<ShaderState> state;
    const GpuStatus status = makeShader(device, code, ShaderStage::vertex, state);
    // On failure the caller's reference is left as it was, and the status tells the cases apart:
    // gpuInvalidArgument for unreadable code or the wrong stage, gpuShaderRejected when the driver
    // does not compile the GLSL.
    if (status == gpuOk) {
        shader = makeRef<ShaderState, VertexShaderKind>(objectOf<DeviceState>(device).core,
                                                        std::move(state));
    }
    return status;
}

GpuStatus OpenGlGraphicsApi::doCreatePixelShader(const DeviceRef& device,
                                                 std::span<const std::byte> code,
                                                 PixelShaderRef& shader) {
    std::shared_ptr<ShaderState> state;
    const GpuStatus status = makeShader(device, code, ShaderStage::pixel, state);
    if (status == gpuOk) {
        shader = makeRef<ShaderState, PixelShaderKind>(objectOf<DeviceState>(device).core,
                                                       std::move(state));
    }
    return status;
}

GpuStatus OpenGlGraphicsApi::doCreateInputLayout(const DeviceRef& device,
                                                 std::span<const VertexElement> elements,
                                                 std::span<const std::byte> vertexShaderCode,
                                                 InputLayoutRef& layout) {
    // The code is read for its list of inputs and then dropped, so the layout is not tied to this
    // one shader.
    const std::optional<CompiledShader> shader = parseCompiledShader(vertexShaderCode);
    if (!shader || shader->stage != ShaderStage::vertex) {
        return gpuInvalidArgument;
    }
    auto state = std::make_shared<LayoutState>();
    std::uint32_t offset = 0;
    for (const VertexElement& element : elements) {
        // An explicit offset moves the running one, and appended elements go on from there. With
        // sizes of 16, 8 and 8 bytes, two appended elements land at 0 and 16; a third placed at 32
        // puts an appended fourth at 40.
        if (element.alignedByteOffset != appendAlignedElement) {
            offset = element.alignedByteOffset;
        }
        state->elements.push_back(
            {upperCase(element.semanticName), element.semanticIndex, element.format, offset});
        offset += vertexFormatSize(element.format);
    }
    // Checked in one direction: a shader input without an element is a mismatch, while elements
    // the shader does not read are accepted. The index counts as well, so TEXCOORD0 does not
    // satisfy TEXCOORD1.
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
    layout =
        makeRef<LayoutState, InputLayoutKind>(objectOf<DeviceState>(device).core, std::move(state));
    return gpuOk;
}

GpuStatus OpenGlGraphicsApi::doCompileShaderFromFile(const std::filesystem::path& file,
                                                     std::span<const ShaderMacro> macros,
                                                     std::string_view entryPoint,
                                                     std::string_view profile, ShaderCodeRef& code,
                                                     std::string& firstError) {
    // The verdict every backend gives first, so that a file refused here is refused on Windows
    // at the same line.
    if (const std::optional<ShaderCheckRefusal> refusal = checkShaderFile(file, macros)) {
        firstError = refusal->message;
        return gpuCompileFailed;
    }
    ShaderCompileResult result =
        compileHlslFileBounded(file, macros, entryPoint, profile, shaderCompileTimeLimit);
    if (!result.succeeded) {
        firstError = std::move(result.firstError);
        return gpuCompileFailed;
    }
    auto compiled = std::make_unique<GlShaderCode>();
    // Serialised because callers see shader code as plain bytes and pass it back for shaders and
    // layouts; the stage and the inputs have to travel inside it.
    compiled->code = serialiseCompiledShader(result.shader);
    code = ShaderCodeRef(std::move(compiled));
    return gpuOk;
}

std::span<const std::byte> OpenGlGraphicsApi::doShaderCode(const ShaderCodeRef& code) {
    // The span points into the object behind `code` and ends with it. Being a cast to a reference,
    // it throws std::bad_cast for any other kind of object.
    return dynamic_cast<const GlShaderCode&>(*code.get()).code;
}

std::uint32_t OpenGlGraphicsApi::doTexturesReadBy(const ShaderCodeRef& code) {
    const std::optional<CompiledShader> compiled = parseCompiledShader(doShaderCode(code));
    // With nothing known about the code, every slot is reported, so that no texture it may read is
    // left out.
    if (!compiled) {
        return everyTextureSlot;
    }
    // The compiler keeps a sampler uniform for each texture the code samples, and only those.
    std::uint32_t read = 0;
    for (const ShaderSamplerBinding& sampler : compiled->samplers) {
        // Slots 0 and 3 give 1 | 8 = 9, and two samplers on one slot set its bit once. Slots past
        // the limit are left out, as shifting by 32 or more would be undefined.
        read |= sampler.textureSlot < pixelShaderSlotCount ? 1u << sampler.textureSlot : 0u;
    }
    return read;
}

void OpenGlGraphicsApi::doSetRenderTarget(const ContextRef& context,
                                          const RenderTargetRef& renderTarget) {
    DeviceCore& core = coreOf<ContextState>(context);
    // An empty reference or another device's view gives false, which unbinds. The short circuit
    // keeps madeBy from looking into an empty reference.
    core.bound.renderTarget = renderTarget && madeBy<RenderTargetState>(renderTarget, core);
    // Raised without comparing old and new, here and in the other setters. A setter that left it
    // out would have its change missed by the next draw.
    core.stateChanged = true;
}

void OpenGlGraphicsApi::doSetViewport(const ContextRef& context, const Viewport& viewport) {
    DeviceCore& core = coreOf<ContextState>(context);
    core.bound.viewport = viewport;
    core.stateChanged = true;
}

void OpenGlGraphicsApi::doSetBlendState(const ContextRef& context,
                                        const BlendStateRef& blendState) {
    DeviceCore& core = coreOf<ContextState>(context);
    core.bound.blend = stateOf<opengl::BlendState>(blendState, core);
    core.stateChanged = true;
}

void OpenGlGraphicsApi::doSetPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                                 const ShaderResourceViewRef& view) {
    DeviceCore& core = coreOf<ContextState>(context);
    // The slot is used as an index without a check, so the caller must keep it below 16, the
    // length of the array.
    core.bound.pixelShaderResources[slot] = stateOf<ViewState>(view, core);
    core.stateChanged = true;
}

void OpenGlGraphicsApi::doSetPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                                                const SamplerStateRef& sampler) {
    DeviceCore& core = coreOf<ContextState>(context);
    // Sampler slots are counted apart from resource slots, with the same limit of 16.
    core.bound.pixelShaderSamplers[slot] = stateOf<opengl::SamplerState>(sampler, core);
    core.stateChanged = true;
}

void OpenGlGraphicsApi::doSetVertexShader(const ContextRef& context,
                                          const VertexShaderRef& shader) {
    DeviceCore& core = coreOf<ContextState>(context);
    core.bound.vertexShader = stateOf<ShaderState>(shader, core);
    core.stateChanged = true;
    // Replacing both shaders passes through a mixed pair: with A and B bound, setting C and then D
    // asks for C with B to be linked before C with D. Each pair is linked once and then kept.
    core.prepareProgram();
}

void OpenGlGraphicsApi::doSetPixelShader(const ContextRef& context, const PixelShaderRef& shader) {
    DeviceCore& core = coreOf<ContextState>(context);
    core.bound.pixelShader = stateOf<ShaderState>(shader, core);
    core.stateChanged = true;
    // Must come after the assignment, since the pair is taken from the bound state. While no
    // vertex shader is bound this does nothing, and setting one later does the linking.
    core.prepareProgram();
}

void OpenGlGraphicsApi::doSetInputLayout(const ContextRef& context, const InputLayoutRef& layout) {
    DeviceCore& core = coreOf<ContextState>(context);
    core.bound.inputLayout = stateOf<LayoutState>(layout, core);
    core.stateChanged = true;
}

void OpenGlGraphicsApi::doSetVertexBuffer(const ContextRef& context, const BufferRef& buffer,
                                          std::uint32_t stride, std::uint32_t offset) {
    DeviceCore& core = coreOf<ContextState>(context);
    // Buffer, stride and offset belong together: the offset is where the first vertex starts, the
    // stride leads to the next, and the layout's element offsets count from each vertex. Stride
    // and offset are stored even when the buffer comes out null.
    core.bound.vertexBuffer = stateOf<BufferState>(buffer, core);
    core.bound.vertexStride = stride;
    core.bound.vertexOffset = offset;
    core.stateChanged = true;
}

void OpenGlGraphicsApi::doSetPrimitiveTopology(const ContextRef& context,
                                               PrimitiveTopology topology) {
    DeviceCore& core = coreOf<ContextState>(context);
    core.bound.topology = topology;
    // The topology starts out as triangleList, so its value alone could not tell a caller's choice
    // from none at all.
    core.bound.topologySet = true;
    core.stateChanged = true;
}

GpuStatus OpenGlGraphicsApi::doMapDiscard(const ContextRef& context, const TextureRef& texture,
                                          MappedTexture& mapping) {
    if (!madeBy<TextureState>(texture, coreOf<ContextState>(context))) {
        return gpuInvalidArgument;
    }
    TextureState& state = *objectOf<TextureState>(texture).state;
    // Hands out the CPU copy without calling OpenGL; the old contents are still in it, and writes
    // reach the texture at doUnmap. The back buffer and copy targets have an empty copy, so there
    // is no memory behind the pointer for them.
    mapping.data = state.cpuCopy.data();
    // Rows follow each other without padding: 100 texels of 4 bytes make a pitch of 400.
    mapping.rowPitch = state.description.width * bytesPerTexel(state.description.format);
    return gpuOk;
}

void OpenGlGraphicsApi::doUnmap(const ContextRef& context, const TextureRef& texture) {
    DeviceCore& core = coreOf<ContextState>(context);
    // There is no status to return, so another device's texture is passed over; doMapDiscard has
    // already refused to map it.
    if (madeBy<TextureState>(texture, core)) {
        core.upload(*objectOf<TextureState>(texture).state);
    }
}

void OpenGlGraphicsApi::doClearRenderTarget(const ContextRef& context,
                                            const RenderTargetRef& renderTarget,
                                            const std::array<float, 4>& colour) {
    DeviceCore& core = coreOf<ContextState>(context);
    // Checks the device alone, not whether this target is bound. The colour is handed to the core,
    // which holds the clear back until the next draw or swap.
    if (madeBy<RenderTargetState>(renderTarget, core)) {
        core.clear(colour);
    }
}

void OpenGlGraphicsApi::doDraw(const ContextRef& context, std::uint32_t vertexCount,
                               std::uint32_t startVertex) {
    // Everything else the draw needs comes from the core's bound state, as the setters left it.
    coreOf<ContextState>(context).draw(vertexCount, startVertex);
}

GpuStatus OpenGlGraphicsApi::doCopyBackBuffer(const ContextRef& context,
                                              const TextureRef& backBuffer,
                                              const TextureRef& texture) {
    DeviceCore& core = coreOf<ContextState>(context);
    if (!madeBy<TextureState>(backBuffer, core) || !madeBy<TextureState>(texture, core)) {
        return gpuInvalidArgument;
    }
    // The back buffer is not passed on, because the core copies from its own window's buffer; that
    // reference was needed for the device check alone.
    return core.copyBackBuffer(*objectOf<TextureState>(texture).state);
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
    // Left alone, these sizes stay at Qt's -1, which means no preference and may bring buffers
    // that nobody uses.
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    // Qt's default is 1, with which a swap could wait for a blank on top of the wait in doPresent.
    format.setSwapInterval(0);
    return format;
}

} // namespace tinkerloom::platform
