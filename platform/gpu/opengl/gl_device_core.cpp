/*
 * Drives one OpenGL 3.3 core context on a Qt window. Callers change `bound` and set
 * `stateChanged`; the next draw turns that into OpenGL state through applyState, which links or
 * finds the program, points the vertex inputs and binds textures and samplers. A clear is recorded
 * and carried out by the next draw, back buffer copy or swap. Entry points make the context
 * current before their OpenGL calls, while helpers such as bindVertexInputs and takeErrors rely on
 * their caller for that. The state objects hold the core weakly, so their destructors delete names
 * through a core that still lives and do nothing otherwise.
 */
#include "platform/gpu/opengl/gl_device_core.hpp"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QScreen>
#include <cmath>

namespace tinkerloom::platform::opengl {

namespace {

// OpenGL 3.3 guarantees at least this many attributes, and the count fits the 32-bit `used` mask
// in bindVertexInputs.
constexpr int maxVertexAttributes = 16;

// A texture name keeps the target it was first bound to, so uploading and drawing both take the
// target from here; binding the name to the other one would be an OpenGL error.
GLenum textureTarget(const TextureDescription& description) {
    return description.dimension == TextureDimension::oneD ? GL_TEXTURE_1D : GL_TEXTURE_2D;
}

// Runs `work` with the core's context current, if the core still exists and can be made
// current; with the core gone its context has freed the names already.
template <class Work>
void withCore(const std::weak_ptr<DeviceCore>& weakCore, Work work) {
    // A state can outlive the application object, and Qt can no longer make a context current
    // then; the name is left to end with the process.
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    if (const std::shared_ptr<DeviceCore> core = weakCore.lock(); core && core->makeCurrent()) {
        work(*core);
    }
}

} // namespace

// A name of zero means that no OpenGL object was made, so there is nothing to delete; the other
// state destructors follow the same rule.
TextureState::~TextureState() {
    if (name != 0) {
        withCore(core, [this](DeviceCore& device) { device.gl().glDeleteTextures(1, &name); });
    }
}

SamplerState::~SamplerState() {
    if (name != 0) {
        withCore(core, [this](DeviceCore& device) { device.gl().glDeleteSamplers(1, &name); });
    }
}

BufferState::~BufferState() {
    if (name != 0) {
        withCore(core, [this](DeviceCore& device) { device.gl().glDeleteBuffers(1, &name); });
    }
}

ShaderState::~ShaderState() {
    if (name != 0) {
        withCore(core, [this](DeviceCore& device) {
            // Programs are cached by shader name, and OpenGL may hand a deleted name out again.
            // Dropping the cached programs first keeps a later shader with the same name from
            // finding a program linked from this one.
            device.forgetShader(name);
            device.gl().glDeleteShader(name);
        });
    }
}

// `out` is assigned on success alone. Each earlier return drops the half-built core, whose
// destructor copes with a missing context or missing functions.
GpuStatus DeviceCore::create(QWindow* window, std::shared_ptr<DeviceCore>& out) {
    if (window == nullptr || window->surfaceType() != QSurface::OpenGLSurface ||
        window->handle() == nullptr) {
        return gpuNoWindow;
    }
    std::shared_ptr<DeviceCore> core(new DeviceCore());
    core->window_ = window;

    // The window's own format keeps the context compatible with its surface; the version and
    // profile are raised to what the backend needs.
    QSurfaceFormat format = window->format();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // A lower version is raised and a higher one kept: 2.0 becomes 3.3, while 4.6 stays 4.6.
    if (format.version() < qMakePair(3, 3)) {
        format.setVersion(3, 3);
    }
    core->context_ = std::make_unique<QOpenGLContext>();
    core->context_->setFormat(format);
    core->context_->setScreen(window->screen());
    // The requested format is a wish that the driver may answer with something else, so the
    // context actually obtained is checked.
    if (!core->context_->create() || core->context_->isOpenGLES() ||
        core->context_->format().version() < qMakePair(3, 3)) {
        return gpuContextUnavailable;
    }
    if (!core->context_->makeCurrent(window)) {
        return gpuMakeCurrentFailed;
    }
    core->functions_ =
        QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(core->context_.get());
    if (core->functions_ == nullptr || !core->functions_->initializeOpenGLFunctions()) {
        return gpuContextUnavailable;
    }
    QOpenGLFunctions_3_3_Core& gl = *core->functions_;
    // The core profile refuses vertex attribute setup and draws without a vertex array object.
    // This one serves every draw, and bindVertexInputs rewrites it when the state changes.
    gl.glGenVertexArrays(1, &core->vertexArray_);
    gl.glBindVertexArray(core->vertexArray_);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_SCISSOR_TEST);
    // Both pixel layouts that upload sends take four bytes a pixel, so rows always end on a
    // multiple of four and need no padding.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Presentation with sync interval 0 must not wait for a blank.
    core->swapControl_ = core->findSwapControl();
    core->setDriverSwapInterval(0);
    const GpuStatus status = core->takeErrors();
    if (status != gpuOk) {
        return status;
    }
    out = std::move(core);
    return gpuOk;
}

DeviceCore::~DeviceCore() {
    // The weak references to this core have expired by now, so a state whose last reference is
    // dropped here makes no OpenGL calls.
    bound = BoundState{};
    currentProgram_ = nullptr;
    if (QCoreApplication::instance() == nullptr) {
        // Qt is gone; its context cannot be destroyed any more. The process is ending.
        (void)context_.release();
        (void)fallbackSurface_.release();
        return;
    }
    // Programs and the vertex array belong to the core itself, so they are deleted here while the
    // context can still be made current; if it cannot, they go with the context.
    if (context_ && functions_ != nullptr && makeCurrent()) {
        for (const auto& [shaders, program] : programs_) {
            functions_->glDeleteProgram(program.name);
        }
        functions_->glDeleteVertexArrays(1, &vertexArray_);
        context_->doneCurrent();
    }
    programs_.clear();
    // The context goes before the offscreen surface it may have been current on.
    context_.reset();
    fallbackSurface_.reset();
}

// Falls back to an offscreen surface when the window is gone or has no platform surface, so that
// names can still be created and freed. The surface is made once, in the context's format, and
// kept.
bool DeviceCore::makeCurrent() {
    QSurface* surface = window_.data();
    if (surface == nullptr || surface->surfaceHandle() == nullptr) {
        if (!fallbackSurface_) {
            fallbackSurface_ = std::make_unique<QOffscreenSurface>();
            fallbackSurface_->setFormat(context_->format());
            fallbackSurface_->create();
        }
        surface = fallbackSurface_.get();
    }
    // The costly switch is skipped when context and surface are already current. After a swap it
    // is made all the same, since Qt requires makeCurrent before more OpenGL calls follow
    // swapBuffers.
    if (QOpenGLContext::currentContext() == context_.get() && context_->surface() == surface &&
        !swappedSinceCurrent_) {
        return true;
    }
    swappedSinceCurrent_ = false;
    return context_->makeCurrent(surface);
}

// Drops errors left by earlier calls, so that the takeErrors ending the operation reports that
// operation's own.
bool DeviceCore::beginCreation() {
    if (!makeCurrent()) {
        return false;
    }
    takeErrors();
    return true;
}

GpuStatus DeviceCore::takeErrors() {
    GpuStatus status = gpuOk;
    // Several error flags can be set at once, so they are drained until none is left and the first
    // decides the status. The bound ends the loop even if the driver keeps reporting errors.
    for (int check = 0; check < 16; ++check) {
        const GLenum error = functions_->glGetError();
        if (error == GL_NO_ERROR) {
            break;
        }
        if (status == gpuOk) {
            status = error == GL_OUT_OF_MEMORY ? gpuOutOfMemory
                     : error == 0x0507         ? gpuDeviceLost // GL_CONTEXT_LOST
                                               : gpuDriverError;
        }
    }
    return status;
}

// Qt measures windows in device-independent units, while OpenGL counts pixels: 800 by 600 at a
// ratio of 1.5 gives 1200 by 900. A window that is gone gives zero by zero.
std::pair<int, int> DeviceCore::framebufferSize() const {
    if (window_.isNull()) {
        return {0, 0};
    }
    const qreal ratio = window_->devicePixelRatio();
    return {static_cast<int>(std::lround(window_->width() * ratio)),
            static_cast<int>(std::lround(window_->height() * ratio))};
}

// Needs the context current, which withCore sees to when a shader's destructor calls this.
void DeviceCore::forgetShader(unsigned int shader) {
    for (auto entry = programs_.begin(); entry != programs_.end();) {
        if (entry->first.first == shader || entry->first.second == shader) {
            // currentProgram_ points into the map, so it is cleared before the entry is erased,
            // and the next draw is made to prepare a program again.
            if (currentProgram_ == &entry->second) {
                currentProgram_ = nullptr;
                stateChanged = true;
            }
            functions_->glDeleteProgram(entry->second.name);
            entry = programs_.erase(entry);
        } else {
            ++entry;
        }
    }
}

void DeviceCore::applyColourMask() {
    // Every blend the layer makes writes all four channels, and a clear writes them all too.
    functions_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// A second clear before the first is carried out replaces it.
void DeviceCore::clear(const std::array<float, 4>& colour) {
    pendingClear_ = colour;
}

void DeviceCore::carryOutClear() {
    // If the context cannot be made current the colour stays pending, so a later call can still
    // carry it out.
    if (!pendingClear_ || !makeCurrent()) {
        return;
    }
    const std::array<float, 4> colour = *pendingClear_;
    pendingClear_.reset();
    QOpenGLFunctions_3_3_Core& gl = *functions_;
    // Qt's default framebuffer need not be number zero, so the context is asked for it.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, context_->defaultFramebufferObject());
    // A clear covers the whole target whatever the write mask says.
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glClearColor(colour[0], colour[1], colour[2], colour[3]);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    applyColourMask();
}

// Sends the whole CPU copy to level 0, whatever part of it changed.
void DeviceCore::upload(const TextureState& texture) {
    if (texture.name == 0 || !makeCurrent()) {
        return;
    }
    QOpenGLFunctions_3_3_Core& gl = *functions_;
    const bool redFirst = texture.description.format == PixelFormat::red8Green8Blue8Alpha8;
    const GLenum layout = redFirst ? GL_RGBA : GL_BGRA;
    // The packed type reads each pixel as one 32-bit word with blue in the lowest byte, which in
    // little-endian memory is the byte order blue, green, red, alpha.
    const GLenum type = redFirst ? GL_UNSIGNED_BYTE : GL_UNSIGNED_INT_8_8_8_8_REV;
    const GLenum target = textureTarget(texture.description);
    // Working on uploadTextureUnit leaves the bindings on other units as applyState made them, so
    // stateChanged is not set here.
    gl.glActiveTexture(GL_TEXTURE0 + uploadTextureUnit);
    gl.glBindTexture(target, texture.name);
    if (target == GL_TEXTURE_1D) {
        gl.glTexSubImage1D(target, 0, 0, static_cast<GLsizei>(texture.description.width), layout,
                           type, texture.cpuCopy.data());
    } else {
        gl.glTexSubImage2D(target, 0, 0, 0, static_cast<GLsizei>(texture.description.width),
                           static_cast<GLsizei>(texture.description.height), layout, type,
                           texture.cpuCopy.data());
    }
    gl.glBindTexture(target, 0);
}

// Leaves currentProgram_ null when a shader is missing or the context cannot be made current. A
// pair that fails to link is cached too, with `linked` false, so it is not linked again at every
// draw.
void DeviceCore::prepareProgram() {
    currentProgram_ = nullptr;
    if (!bound.vertexShader || !bound.pixelShader || !makeCurrent()) {
        return;
    }
    const std::pair key{bound.vertexShader->name, bound.pixelShader->name};
    auto found = programs_.find(key);
    if (found == programs_.end()) {
        QOpenGLFunctions_3_3_Core& gl = *functions_;
        Program program;
        program.name = gl.glCreateProgram();
        gl.glAttachShader(program.name, key.first);
        gl.glAttachShader(program.name, key.second);
        gl.glLinkProgram(program.name);
        GLint linked = GL_FALSE;
        gl.glGetProgramiv(program.name, GL_LINK_STATUS, &linked);
        // The linked program no longer needs its shaders; once detached, glDeleteShader can free
        // them at once instead of waiting for the program.
        gl.glDetachShader(program.name, key.first);
        gl.glDetachShader(program.name, key.second);
        program.linked = linked == GL_TRUE;
        if (program.linked) {
            // Each combined texture-sampler reads the unit numbered like its texture register.
            gl.glUseProgram(program.name);
            // Sampler uniforms are stored in the program, so setting them once after linking is
            // enough. A sampler with textureSlot 2 gets the value 2 and reads GL_TEXTURE0 + 2, the
            // unit that applyState binds for that slot.
            for (const ShaderState* shader : {bound.vertexShader.get(), bound.pixelShader.get()}) {
                for (const ShaderSamplerBinding& sampler : shader->compiled.samplers) {
                    const GLint location =
                        gl.glGetUniformLocation(program.name, sampler.uniformName.c_str());
                    // The location is -1 when the linker dropped a sampler that the shaders do not
                    // use.
                    if (location >= 0) {
                        gl.glUniform1i(location, static_cast<GLint>(sampler.textureSlot));
                    }
                }
            }
        }
        found = programs_.emplace(key, program).first;
    }
    currentProgram_ = &found->second;
}

// Matches each shader input to a layout element by semantic name and index, and returns false if
// one has no match or its location is out of range. vertexArray_ must be bound, because it records
// these settings.
bool DeviceCore::bindVertexInputs(const ShaderState& vertexShader, const LayoutState& layout) {
    if (!bound.vertexBuffer) {
        return false;
    }
    QOpenGLFunctions_3_3_Core& gl = *functions_;
    // glVertexAttribPointer captures the buffer bound at the time of the call, so this has to come
    // before the loop.
    gl.glBindBuffer(GL_ARRAY_BUFFER, bound.vertexBuffer->name);
    std::uint32_t used = 0;
    for (const ShaderVertexInput& input : vertexShader.compiled.vertexInputs) {
        const LayoutElement* element = nullptr;
        for (const LayoutElement& candidate : layout.elements) {
            if (candidate.semanticName == input.semanticName &&
                candidate.semanticIndex == input.semanticIndex) {
                element = &candidate;
                break;
            }
        }
        if (element == nullptr || input.location >= maxVertexAttributes) {
            return false;
        }
        // Components are four-byte floats: a format of 12 bytes gives 3.
        const auto components = static_cast<GLint>(vertexFormatSize(element->format) / 4);
        // With a buffer bound, the pointer argument is a byte offset into it: a vertexOffset of 64
        // and an element offset of 12 give 76.
        const std::uintptr_t offset = bound.vertexOffset + element->offset;
        gl.glVertexAttribPointer(input.location, components, GL_FLOAT, GL_FALSE,
                                 static_cast<GLsizei>(bound.vertexStride),
                                 reinterpret_cast<const void*>(offset));
        gl.glEnableVertexAttribArray(input.location);
        used |= 1u << input.location;
    }
    // Attributes enabled for an earlier layout would still be fetched from their old buffer. With
    // inputs at locations 0 and 2, `used` is binary 101, and locations 1 and 3 to 15 are disabled.
    for (unsigned int location = 0; location < maxVertexAttributes; ++location) {
        if ((used & (1u << location)) == 0) {
            gl.glDisableVertexAttribArray(location);
        }
    }
    return true;
}

// Returns false when the bound state cannot be drawn with. Draw then leaves stateChanged set, so
// the whole state is applied afresh at the next attempt.
bool DeviceCore::applyState() {
    QOpenGLFunctions_3_3_Core& gl = *functions_;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, context_->defaultFramebufferObject());

    // The viewport is given from the top left; OpenGL counts rows from the bottom.
    const int framebufferHeight = framebufferSize().second;
    const Viewport& viewport = bound.viewport;
    const auto left = static_cast<GLint>(std::lround(viewport.topLeftX));
    const auto width = static_cast<GLsizei>(std::lround(viewport.width));
    const auto height = static_cast<GLsizei>(std::lround(viewport.height));
    // In a framebuffer 900 high, a viewport 300 high whose top is at 100 gets its bottom at 900 -
    // 100 - 300 = 500.
    const auto bottom =
        static_cast<GLint>(framebufferHeight - std::lround(viewport.topLeftY) - height);
    gl.glViewport(left, bottom, width, height);
    gl.glDepthRange(viewport.minDepth, viewport.maxDepth);

    if (bound.blend) { // source alpha over the target, the one blend there is
        gl.glEnable(GL_BLEND);
        // Alpha is replaced instead of blended: a source alpha of 0.25 mixes the colours 0.25 to
        // 0.75 and leaves 0.25 as the target's alpha.
        gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
        gl.glBlendEquation(GL_FUNC_ADD);
    } else {
        gl.glDisable(GL_BLEND);
    }
    applyColourMask();

    prepareProgram();
    if (currentProgram_ == nullptr || !currentProgram_->linked || !bound.inputLayout) {
        return false;
    }
    gl.glUseProgram(currentProgram_->name);
    gl.glBindVertexArray(vertexArray_);
    if (!bindVertexInputs(*bound.vertexShader, *bound.inputLayout)) {
        return false;
    }

    for (const ShaderSamplerBinding& sampler : bound.pixelShader->compiled.samplers) {
        if (sampler.textureSlot >= bound.pixelShaderResources.size()) {
            continue;
        }
        const std::shared_ptr<const ViewState>& view =
            bound.pixelShaderResources[sampler.textureSlot];
        gl.glActiveTexture(GL_TEXTURE0 + sampler.textureSlot);
        if (view && view->texture) {
            gl.glBindTexture(textureTarget(view->texture->description), view->texture->name);
        } else {
            // Both targets are emptied, because the view that would tell the dimension is absent;
            // a texture from an earlier draw would otherwise still be sampled.
            gl.glBindTexture(GL_TEXTURE_1D, 0);
            gl.glBindTexture(GL_TEXTURE_2D, 0);
        }
        // A negative samplerSlot, one past the end or an empty slot selects sampler 0, with which
        // the texture's own parameters apply.
        const bool hasSampler =
            sampler.samplerSlot >= 0 &&
            static_cast<std::size_t>(sampler.samplerSlot) < bound.pixelShaderSamplers.size() &&
            bound.pixelShaderSamplers[static_cast<std::size_t>(sampler.samplerSlot)];
        gl.glBindSampler(
            sampler.textureSlot,
            hasSampler
                ? bound.pixelShaderSamplers[static_cast<std::size_t>(sampler.samplerSlot)]->name
                : 0);
    }
    return true;
}

void DeviceCore::draw(std::uint32_t vertexCount, std::uint32_t startVertex) {
    if (!bound.renderTarget || !makeCurrent()) {
        return;
    }
    // The clear was asked for before this draw, so it must reach the framebuffer first or it would
    // wipe out what is drawn.
    carryOutClear();
    if (stateChanged) {
        if (!applyState()) {
            return;
        }
        stateChanged = false;
    }
    functions_->glDrawArrays(bound.topology == PrimitiveTopology::triangleStrip ? GL_TRIANGLE_STRIP
                                                                                : GL_TRIANGLES,
                             static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
}

// Fills the texture from the lower left corner of the back buffer, over the texture's own width
// and height.
GpuStatus DeviceCore::copyBackBuffer(const TextureState& texture) {
    if (!beginCreation()) {
        return gpuMakeCurrentFailed;
    }
    // Without this the texture would receive the pixels from before a clear that is still pending.
    carryOutClear();
    QOpenGLFunctions_3_3_Core& gl = *functions_;
    // The read binding alone changes, so the draw framebuffer stays bound for later draws.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, context_->defaultFramebufferObject());
    gl.glActiveTexture(GL_TEXTURE0 + uploadTextureUnit);
    gl.glBindTexture(GL_TEXTURE_2D, texture.name);
    // Row for row: the compiled pixel shaders' SV_POSITION counts rows from the bottom here,
    // as OpenGL's window does, so texel (x, y) is the pixel whose SV_POSITION is (x, y) + 0.5.
    // Shaders that counted from the top would need the rows turned over.
    gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0,
                           static_cast<GLsizei>(texture.description.width),
                           static_cast<GLsizei>(texture.description.height));
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    return takeErrors();
}

SwapControl DeviceCore::findSwapControl() {
    if (const auto* glx = context_->nativeInterface<QNativeInterface::QGLXContext>()) {
        return findGlxSwapControl(glx->nativeContext());
    }
    if (context_->nativeInterface<QNativeInterface::QEGLContext>() != nullptr) {
        return findEglSwapControl();
    }
    return SwapControl::none;
}

// Calls the driver when the interval differs from the last one recorded, and no more once
// swapControl_ is none.
void DeviceCore::setDriverSwapInterval(int interval) {
    if (interval == driverSwapInterval_ || swapControl_ == SwapControl::none) {
        return;
    }
    const auto* egl = context_->nativeInterface<QNativeInterface::QEGLContext>();
    if (!opengl::setDriverSwapInterval(swapControl_, egl != nullptr ? egl->display() : nullptr,
                                       interval)) {
        swapControl_ = SwapControl::none; // the driver refused: the layer's model alone paces
    }
    driverSwapInterval_ = interval;
}

GpuStatus DeviceCore::swap(std::uint32_t syncInterval) {
    if (window_.isNull() || window_->handle() == nullptr) {
        return gpuNoWindow;
    }
    // Returning before carryOutClear keeps a pending clear for the time when the window is exposed
    // again.
    if (!window_->isExposed()) {
        return gpuOccluded;
    }
    if (!makeCurrent()) {
        return gpuMakeCurrentFailed;
    }
    // A frame may consist of a clear and no draw; without this call its colour would never reach
    // the screen.
    carryOutClear();
    // Set after makeCurrent, because EGL applies a swap interval to the current context, and
    // before swapBuffers, so that it governs this swap.
    setDriverSwapInterval(static_cast<int>(syncInterval));
    context_->swapBuffers(window_.data());
    swappedSinceCurrent_ = true;
    return context_->isValid() ? gpuOk : gpuDeviceLost;
}

} // namespace tinkerloom::platform::opengl
