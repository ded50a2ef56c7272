/*
 * Stands in for a graphics device in tests: it draws nothing, but records calls, bindings and
 * presented pictures and fails on request. Each do... method first passes through enter, which
 * counts and logs the call and says whether it should fail. Created objects are all of type
 * Object, listed in objects_ while they live, and bindings are raw pointers that forget clears on
 * release. A frame builds up in pending_: a clear restarts it, a draw fills it from the bound
 * textures, and a present moves it into presents.
 */
#include "testing/fake_graphics_api.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tinkerloom::platform {

// One record for every kind of object; a texture's facts (the interface's GpuTexture) go
// unused in the others.
struct FakeGraphicsApi::Object final : GpuTexture {
    // Registers the object with its owner, so own can find it from the moment it exists. The
    // destructor undoes both steps.
    Object(FakeGraphicsApi& owner, std::string name)
        : GpuTexture({}, false), api(&owner), label(std::move(name)) {
        ++api->liveObjects_;
        api->objects_.push_back(this);
    }
    // Logs the release under the object's label and has the fake drop its pointers to it. With api
    // null, the fake has already been destroyed and none of this may run.
    ~Object() override {
        if (api != nullptr) {
            api->calls.push_back("release " + label);
            --api->liveObjects_;
            api->forget(this);
        }
    }
    // A copy would share api without having been counted or listed, so its destruction would upset
    // liveObjects_.
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    FakeGraphicsApi* api; // null once the fake is gone
    std::string label;
    // Textures: the contents as last transferred (rows packed tightly) and the mapping while
    // mapped.
    std::vector<std::byte> contents;
    // Sized and filled by doMapDiscard with padded rows; doUnmap packs the rows into contents.
    std::vector<std::byte> mapping;
    // Copy targets: the number of the picture last copied in, 0 for none.
    int copiedPicture = 0;
    // Views: the texture they show. Code: the compiled bytes and the texture slots it reads.
    const Object* viewed = nullptr;
    std::vector<std::byte> code;
    // Bit n stands for register tn, so a shader reading t0 and t2 has 1 | 4 = 5.
    std::uint32_t texturesRead = 0;
};

namespace {

// doCompileShaderFromFile writes this at the front of its output, and the shader and input layout
// calls accept only code that starts with it.
constexpr std::string_view fakeCodeHeader = "fake code ";

std::string_view vertexFormatName(VertexFormat format) {
    switch (format) {
    case VertexFormat::float1:
        return "float1";
    case VertexFormat::float2:
        return "float2";
    case VertexFormat::float3:
        return "float3";
    case VertexFormat::float4:
        return "float4";
    }
    return "?";
}

// A 64 by 32 copy target becomes "texture 64x32 copy target"; a texture that is not twoD shows its
// width alone. The text is also the key in textureDescriptions, so a change here changes what
// lookups must use.
std::string textureName(const TextureDescription& description) {
    std::string name = "texture " + std::to_string(description.width);
    if (description.dimension == TextureDimension::twoD) {
        name += "x" + std::to_string(description.height);
    }
    if (description.copyTarget) {
        name += " copy target";
    }
    return name;
}

std::vector<std::byte> bytesOf(std::string_view text) {
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// The view borrows the bytes and is valid only as long as they are.
std::string_view textOf(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

FakeGraphicsApi::FakeGraphicsApi() = default;

FakeGraphicsApi::~FakeGraphicsApi() {
    // Objects that outlive the fake must not reach back into it.
    for (Object* object : objects_) {
        // The null makes the object's destructor skip its log entry, count and forget call.
        object->api = nullptr;
    }
}

// The address of a member serves as a handle unique to this fake. It is only compared here, never
// written through, which is why casting away const does no harm.
WindowHandle FakeGraphicsApi::window() const {
    return WindowHandle{const_cast<char*>(&windowToken_)};
}

// Plans a failure for the occurrence-th call from now on, counted per kind of call; zero and
// negative values mean the next one. With occurrence 3, two calls succeed and the third returns
// status. Plans add up, so 1 and 3 together fail the first and third calls.
void FakeGraphicsApi::failCall(Call call, GpuStatus status, int occurrence) {
    pendingFailures_[call].emplace_back(std::max(occurrence, 1), status);
}

// Drops planned failures only; clientRectFails, mapsWithoutMemory and the call counts keep their
// values.
void FakeGraphicsApi::clearFailures() {
    pendingFailures_.clear();
}

// Includes calls that failed, since enter counts before it looks at the planned failures.
int FakeGraphicsApi::callCount(Call call) const {
    const auto found = callCounts_.find(call);
    return found == callCounts_.end() ? 0 : found->second;
}

// The common entry of the do... methods. Counting and logging come first, so that a call made to
// fail still appears in calls. The caller must act on the returned status itself, normally by
// leaving before it changes any state.
GpuStatus FakeGraphicsApi::enter(Call call, std::string detail) {
    ++callCounts_[call];
    std::string text(callName(call));
    if (!detail.empty()) {
        text += " " + detail;
    }
    calls.push_back(std::move(text));
    GpuStatus status = gpuOk;
    if (auto pending = pendingFailures_.find(call); pending != pendingFailures_.end()) {
        // The loop goes on after a match, because the other plans must count this call too. If two
        // fall due together, the one added last decides the status.
        for (auto& [countdown, failure] : pending->second) {
            if (--countdown == 0) {
                status = failure;
            }
        }
        // A plan that has reached zero is spent; removing it makes each plan fail one call only.
        std::erase_if(pending->second, [](const auto& entry) { return entry.first <= 0; });
    }
    return status;
}

// Called from the object's destructor to clear the raw pointers that would otherwise dangle: views
// of a texture, shader resource slots and the bound objects. The labels in bound are left as they
// were, so they can still name a released object.
void FakeGraphicsApi::forget(const Object* object) {
    std::erase(objects_, object);
    for (Object* other : objects_) {
        if (other->viewed == object) {
            other->viewed = nullptr;
        }
    }
    for (const Object*& slot : shaderResources_) {
        if (slot == object) {
            slot = nullptr;
        }
    }
    // A new member that points at a bound object must join this list, or doDraw could take a
    // released object for a bound one.
    for (const Object** bound_object :
         {&vertexShader_, &pixelShader_, &inputLayout_, &vertexBuffer_, &renderTarget_}) {
        if (*bound_object == object) {
            *bound_object = nullptr;
        }
    }
}

// Finds the Object behind an interface pointer by address, without reading through it. Null and
// objects made by another fake give nullptr.
FakeGraphicsApi::Object* FakeGraphicsApi::own(const GpuObject* object) const {
    const auto found = std::find(objects_.begin(), objects_.end(), object);
    return found == objects_.end() ? nullptr : *found;
}

// Null gives an empty string, since dynamic_cast of null is null. Unlike own, this does not ask
// which fake made the object.
std::string FakeGraphicsApi::labelOf(const GpuObject* object) {
    const auto* own_object = dynamic_cast<const Object*>(object);
    return own_object == nullptr ? std::string() : own_object->label;
}

// Kind exists only in the type of the reference; the object behind it is the same Object for each.
// Ownership passes to the GpuRef, while objects_ holds just a plain pointer.
template <class Kind>
GpuRef<Kind> FakeGraphicsApi::make(std::string label) {
    return GpuRef<Kind>(std::make_unique<Object>(*this, std::move(label)));
}

// Returns a copy of the texels as of the last successful unmap, empty if there was none or the
// texture belongs to another fake.
std::vector<std::byte> FakeGraphicsApi::textureContents(const TextureRef& texture) const {
    const Object* object = own(texture.get());
    return object == nullptr ? std::vector<std::byte>{} : object->contents;
}

bool FakeGraphicsApi::owns(const GpuObject& object) const {
    return own(&object) != nullptr;
}

// The three references are assigned only on success, so a caller's old ones survive a planned
// failure or a foreign window.
GpuStatus FakeGraphicsApi::doCreateDeviceAndSwapChain(WindowHandle window,
                                                      const SwapChainDescription& description,
                                                      SwapChainRef& swapChain, DeviceRef& device,
                                                      ContextRef& context) {
    const GpuStatus status = enter(Call::createDeviceAndSwapChain);
    if (status != gpuOk) {
        return status;
    }
    if (window.native != this->window().native) {
        return gpuNoWindow;
    }
    // Kept for inspection and for doGetBackBuffer, which takes the texture format from it.
    lastSwapChainDescription = description;
    swapChain = make<SwapChainKind>("swap chain");
    device = make<DeviceKind>("device");
    context = make<ContextKind>("context");
    // A new context starts with nothing bound, so the recorded labels and flags are reset too.
    bound = BoundState{};
    return gpuOk;
}

// The size comes from clientRect at the time of the call, so a changed rectangle shows up in the
// next back buffer. An inverted one, say left 30 and right 10, gives 0 instead of a huge unsigned
// width.
GpuStatus FakeGraphicsApi::doGetBackBuffer(const SwapChainRef&, TextureRef& backBuffer) {
    const GpuStatus status = enter(Call::getBackBuffer);
    if (status != gpuOk) {
        return status;
    }
    backBuffer = make<TextureKind>("back buffer");
    // Not null, since the constructor has just listed the object.
    Object* object = own(backBuffer.get());
    object->backBuffer = true;
    // The size of the client area, in the swap chain's format.
    object->description = {
        TextureDimension::twoD,
        static_cast<std::uint32_t>(std::max(clientRect.right - clientRect.left, 0)),
        static_cast<std::uint32_t>(std::max(clientRect.bottom - clientRect.top, 0)),
        lastSwapChainDescription.format};
    return gpuOk;
}

// Fails once through failCall, for as long as clientRectFails is set, or for a foreign window. In
// each case rect keeps its old value.
bool FakeGraphicsApi::doGetClientRect(WindowHandle window, ClientRect& rect) {
    const GpuStatus status = enter(Call::getClientRect);
    if (status != gpuOk || clientRectFails || window.native != this->window().native) {
        return false;
    }
    rect = clientRect;
    return true;
}

// Closes the frame held in pending_ and appends it to presents. A failed present leaves pending_
// alone, so a retry can still deliver the same picture.
GpuStatus FakeGraphicsApi::doPresent(const SwapChainRef&, std::uint32_t syncInterval) {
    const GpuStatus status = enter(Call::present, std::to_string(syncInterval));
    if (status != gpuOk) {
        return status;
    }
    pending_.syncInterval = syncInterval;
    presents.push_back(std::move(pending_));
    // Without a fresh record the next present could carry this frame's clear, draw and picture
    // number.
    pending_ = RecordedPresent{};
    return gpuOk;
}

GpuStatus FakeGraphicsApi::doCreateRenderTargetView(const DeviceRef&, const TextureRef&,
                                                    RenderTargetRef& renderTarget) {
    const GpuStatus status = enter(Call::createRenderTargetView);
    if (status != gpuOk) {
        return status;
    }
    renderTarget = make<RenderTargetKind>("render target");
    return gpuOk;
}

// A non-empty initialData must hold at least byteWidth bytes; anything beyond them is dropped, so
// 20 bytes for a 16-byte buffer leave the first 16 in lastBufferData. Only the latest buffer's
// description and data are kept.
GpuStatus FakeGraphicsApi::doCreateBuffer(const DeviceRef&, const BufferDescription& description,
                                          std::span<const std::byte> initialData,
                                          BufferRef& buffer) {
    const std::string label = "buffer " + std::to_string(description.byteWidth) + " bytes";
    const GpuStatus status = enter(Call::createBuffer, label);
    if (status != gpuOk) {
        return status;
    }
    lastBufferDescription = description;
    // Without initial data the buffer's contents are undefined; the fake keeps none.
    lastBufferData.assign(initialData.begin(), initialData.empty()
                                                   ? initialData.end()
                                                   : initialData.begin() + description.byteWidth);
    buffer = make<BufferKind>(label);
    return gpuOk;
}

GpuStatus FakeGraphicsApi::doCreateBlendState(const DeviceRef&, BlendDescription description,
                                              BlendStateRef& blendState) {
    const GpuStatus status = enter(Call::createBlendState);
    if (status != gpuOk) {
        return status;
    }
    lastBlendDescription = description;
    blendState = make<BlendStateKind>("blend state");
    return gpuOk;
}

GpuStatus FakeGraphicsApi::doCreateTexture(const DeviceRef&, const TextureDescription& description,
                                           TextureRef& texture) {
    const std::string label = textureName(description);
    const GpuStatus status = enter(Call::createTexture, label);
    if (status != gpuOk) {
        return status;
    }
    // Textures with equal labels share one entry, and the latest description wins.
    textureDescriptions[label] = description;
    texture = make<TextureKind>(label);
    Object* object = own(texture.get());
    // Kept on the object as well, because mapping and unmapping work out the row sizes from it.
    object->description = description;
    return gpuOk;
}

GpuStatus
FakeGraphicsApi::doCreateShaderResourceView(const DeviceRef&, const TextureRef& texture,
                                            const ShaderResourceViewDescription& description,
                                            ShaderResourceViewRef& view) {
    // Null when the texture is not this fake's; the view is still made, but a draw then finds no
    // texture behind it.
    const Object* textureObject = own(texture.get());
    const std::string label = "view of " + labelOf(texture.get());
    const GpuStatus status = enter(Call::createShaderResourceView, label);
    if (status != gpuOk) {
        return status;
    }
    viewDescriptions[label] = description;
    view = make<ShaderResourceViewKind>(label);
    // A plain pointer that does not keep the texture alive. When the texture is released, forget
    // sets it to null.
    own(view.get())->viewed = textureObject;
    return gpuOk;
}

GpuStatus FakeGraphicsApi::doCreateSamplerState(const DeviceRef&, SamplerDescription description,
                                                SamplerStateRef& sampler) {
    const GpuStatus status = enter(Call::createSamplerState);
    if (status != gpuOk) {
        return status;
    }
    lastSamplerDescription = description;
    sampler = make<SamplerStateKind>("sampler");
    return gpuOk;
}

// Accepts only bytes that begin with fakeCodeHeader, so empty code or code from elsewhere gives
// gpuShaderRejected and leaves shader unchanged.
GpuStatus FakeGraphicsApi::doCreateVertexShader(const DeviceRef&, std::span<const std::byte> code,
                                                VertexShaderRef& shader) {
    const GpuStatus status = enter(Call::createVertexShader);
    if (status != gpuOk) {
        return status;
    }
    if (!textOf(code).starts_with(fakeCodeHeader)) {
        return gpuShaderRejected;
    }
    shader = make<VertexShaderKind>("vertex shader");
    return gpuOk;
}

GpuStatus FakeGraphicsApi::doCreatePixelShader(const DeviceRef&, std::span<const std::byte> code,
                                               PixelShaderRef& shader) {
    const GpuStatus status = enter(Call::createPixelShader);
    if (status != gpuOk) {
        return status;
    }
    if (!textOf(code).starts_with(fakeCodeHeader)) {
        return gpuShaderRejected;
    }
    shader = make<PixelShaderKind>("pixel shader");
    return gpuOk;
}

GpuStatus FakeGraphicsApi::doCreateInputLayout(const DeviceRef&,
                                               std::span<const VertexElement> elements,
                                               std::span<const std::byte> vertexShaderCode,
                                               InputLayoutRef& layout) {
    const GpuStatus status = enter(Call::createInputLayout);
    if (status != gpuOk) {
        return status;
    }
    // The same header test as for shaders, but here a mismatch is an invalid argument.
    if (!textOf(vertexShaderCode).starts_with(fakeCodeHeader)) {
        return gpuInvalidArgument;
    }
    lastInputLayout.clear();
    for (const VertexElement& element : elements) {
        // One line of text per element: semantic POSITION, index 0, float3 at offset 12 becomes
        // "POSITION 0 float3 offset 12", and appendAlignedElement is written as "append".
        lastInputLayout.push_back(std::string(element.semanticName) + " " +
                                  std::to_string(element.semanticIndex) + " " +
                                  std::string(vertexFormatName(element.format)) + " offset " +
                                  (element.alignedByteOffset == appendAlignedElement
                                       ? std::string("append")
                                       : std::to_string(element.alignedByteOffset)));
    }
    layout = make<InputLayoutKind>("input layout");
    return gpuOk;
}

// Imitates a compiler by text search: the file must exist and contain the entry point's name
// somewhere. The resulting code is a short text of header, entry point, profile and macros, so
// different macros give different bytes. On failure firstError says why and code is left alone.
GpuStatus FakeGraphicsApi::doCompileShaderFromFile(const std::filesystem::path& file,
                                                   std::span<const ShaderMacro> macros,
                                                   std::string_view entryPoint,
                                                   std::string_view profile, ShaderCodeRef& code,
                                                   std::string& firstError) {
    const GpuStatus status = enter(Call::compileShaderFromFile, std::string(entryPoint));
    // Recorded before the status is checked, so failed attempts are listed as well.
    compiles.push_back(
        {file, {macros.begin(), macros.end()}, std::string(entryPoint), std::string(profile)});
    if (status != gpuOk) {
        firstError = file.filename().string() + ": compile failure chosen by the test";
        return status;
    }
    std::ifstream stream(file, std::ios::binary);
    std::error_code error;
    // Opening a directory as a stream can succeed on some systems, hence the separate test. The
    // error argument keeps is_regular_file from throwing.
    if (!std::filesystem::is_regular_file(file, error) || !stream) {
        firstError = file.string() + ": no such file";
        return gpuCompileFailed;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string source((std::istreambuf_iterator<char>(stream)),
                             std::istreambuf_iterator<char>());
    if (source.find(entryPoint) == std::string::npos) {
        firstError =
            file.filename().string() + ": entry point " + std::string(entryPoint) + " not found";
        return gpuCompileFailed;
    }
    // Entry point main with profile ps_4_0 and macro A defined as 1 gives "fake code main ps_4_0",
    // then "A=1" on the next line.
    std::string text =
        std::string(fakeCodeHeader) + std::string(entryPoint) + " " + std::string(profile) + "\n";
    for (const ShaderMacro& macro : macros) {
        text += macro.name + "=" + macro.definition + "\n";
    }
    code = make<ShaderCodeKind>("code " + std::string(entryPoint));
    Object* made = own(code.get());
    made->code = bytesOf(text);
    for (std::uint32_t slot = 0; slot < pixelShaderSlotCount; ++slot) {
        // The closing parenthesis keeps t1 from matching t10. The raw source is searched without
        // applying macros, so a register inside a disabled block counts too, while a spelling with
        // spaces does not.
        if (source.find("register(t" + std::to_string(slot) + ")") != std::string::npos) {
            made->texturesRead |= 1u << slot;
        }
    }
    return gpuOk;
}

std::uint32_t FakeGraphicsApi::doTexturesReadBy(const ShaderCodeRef& code) {
    // The status is ignored, as there is no way to return one; a failure planned for this call is
    // used up without effect. The code object must be this fake's.
    enter(Call::texturesReadBy, labelOf(code.get()));
    return own(code.get())->texturesRead;
}

// The span points into the code object, so it must not be used after that object is released.
std::span<const std::byte> FakeGraphicsApi::doShaderCode(const ShaderCodeRef& code) {
    enter(Call::shaderCode, labelOf(code.get()));
    return own(code.get())->code;
}

// Pattern of the setters: a planned failure leaves the earlier binding in force, as there is no
// status to return. Otherwise the pointer is kept for doDraw and the label for inspection through
// bound. A null object unbinds, giving nullptr and an empty label.
void FakeGraphicsApi::doSetRenderTarget(const ContextRef&, const RenderTargetRef& renderTarget) {
    if (enter(Call::setRenderTarget) != gpuOk) {
        return;
    }
    renderTarget_ = own(renderTarget.get());
    bound.renderTarget = labelOf(renderTarget.get());
}

void FakeGraphicsApi::doSetViewport(const ContextRef&, const Viewport& viewport) {
    if (enter(Call::setViewport) != gpuOk) {
        return;
    }
    bound.viewport = viewport;
    bound.viewportSet = true;
}

void FakeGraphicsApi::doSetBlendState(const ContextRef&, const BlendStateRef& blendState) {
    if (enter(Call::setBlendState) != gpuOk) {
        return;
    }
    bound.blendState = labelOf(blendState.get());
}

// The slot indexes both arrays directly, so it must lie within them. doDraw reads slots 0, 1 and
// 2.
void FakeGraphicsApi::doSetPixelShaderResource(const ContextRef&, std::uint32_t slot,
                                               const ShaderResourceViewRef& view) {
    if (enter(Call::setPixelShaderResource, std::to_string(slot) + " " + labelOf(view.get())) !=
        gpuOk) {
        return;
    }
    shaderResources_[slot] = own(view.get());
    bound.pixelShaderResources[slot] = labelOf(view.get());
}

// enter stands first in the condition, so calls for other slots are counted and logged before they
// are dropped.
void FakeGraphicsApi::doSetPixelShaderSampler(const ContextRef&, std::uint32_t slot,
                                              const SamplerStateRef& sampler) {
    // The fake keeps slot 0's sampler, the only one the Renderer binds.
    if (enter(Call::setPixelShaderSampler, std::to_string(slot)) != gpuOk || slot != 0) {
        return;
    }
    bound.pixelShaderSampler = labelOf(sampler.get());
}

void FakeGraphicsApi::doSetVertexShader(const ContextRef&, const VertexShaderRef& shader) {
    if (enter(Call::setVertexShader) != gpuOk) {
        return;
    }
    vertexShader_ = own(shader.get());
    bound.vertexShader = labelOf(shader.get());
}

void FakeGraphicsApi::doSetPixelShader(const ContextRef&, const PixelShaderRef& shader) {
    if (enter(Call::setPixelShader) != gpuOk) {
        return;
    }
    pixelShader_ = own(shader.get());
    bound.pixelShader = labelOf(shader.get());
}

void FakeGraphicsApi::doSetInputLayout(const ContextRef&, const InputLayoutRef& layout) {
    if (enter(Call::setInputLayout) != gpuOk) {
        return;
    }
    inputLayout_ = own(layout.get());
    bound.inputLayout = labelOf(layout.get());
}

void FakeGraphicsApi::doSetVertexBuffer(const ContextRef&, const BufferRef& buffer,
                                        std::uint32_t stride, std::uint32_t offset) {
    if (enter(Call::setVertexBuffer) != gpuOk) {
        return;
    }
    // Only the buffer pointer matters to doDraw; stride and offset are recorded but not checked
    // there.
    vertexBuffer_ = own(buffer.get());
    bound.vertexBuffer = labelOf(buffer.get());
    bound.vertexStride = stride;
    bound.vertexOffset = offset;
}

void FakeGraphicsApi::doSetPrimitiveTopology(const ContextRef&, PrimitiveTopology topology) {
    if (enter(Call::setPrimitiveTopology) != gpuOk) {
        return;
    }
    bound.topology = topology;
    bound.topologySet = true;
}

// Hands out new memory on each call. The texture must be one of this fake's, since its description
// gives the size.
GpuStatus FakeGraphicsApi::doMapDiscard(const ContextRef&, const TextureRef& texture,
                                        MappedTexture& mapping) {
    const GpuStatus status = enter(Call::mapDiscard, labelOf(texture.get()));
    if (status != gpuOk) {
        return status;
    }
    Object* object = own(texture.get());
    // Rows are wider than their texels. With 10 texels of 4 bytes and a padding of 16, the pitch
    // is 56 and row 2 starts at byte 112, so a writer that ignores rowPitch puts its rows in the
    // wrong place.
    const std::uint32_t rowPitch =
        object->description.width * bytesPerTexel(object->description.format) + rowPadding;
    // The fill replaces earlier contents, so texels the caller fails to write come out as 0xCD and
    // not as old data. With mapsWithoutMemory the call succeeds but the mapping is empty and data
    // is null.
    object->mapping.assign(mapsWithoutMemory ? 0
                                             : std::size_t{rowPitch} * object->description.height,
                           std::byte{0xCD});
    mapping.data = mapsWithoutMemory ? nullptr : object->mapping.data();
    mapping.rowPitch = rowPitch;
    return gpuOk;
}

// Turns the padded mapping into contents. A planned failure leaves the previous contents, as does
// an empty mapping.
void FakeGraphicsApi::doUnmap(const ContextRef&, const TextureRef& texture) {
    Object* object = own(texture.get());
    if (enter(Call::unmap, labelOf(texture.get())) != gpuOk || object->mapping.empty()) {
        return; // a mapping handed out without memory: nothing was written
    }
    const std::size_t rowBytes = static_cast<std::size_t>(object->description.width) *
                                 bytesPerTexel(object->description.format);
    // Must agree with the pitch given out by doMapDiscard. For 10 texels of 4 bytes and a padding
    // of 16, row 2 is read at byte 112 and stored at byte 80.
    const std::size_t rowPitch = rowBytes + rowPadding;
    object->contents.resize(rowBytes * object->description.height);
    for (std::size_t row = 0; row < object->description.height; ++row) {
        std::memcpy(object->contents.data() + row * rowBytes,
                    object->mapping.data() + row * rowPitch, rowBytes);
    }
}

void FakeGraphicsApi::doClearRenderTarget(const ContextRef&, const RenderTargetRef&,
                                          const std::array<float, 4>& colour) {
    if (enter(Call::clearRenderTarget) != gpuOk) {
        return;
    }
    // A clear starts a new picture: whatever was drawn before is covered.
    pending_ = RecordedPresent{};
    pending_.cleared = true;
    pending_.clearColour = colour;
}

void FakeGraphicsApi::doDraw(const ContextRef&, std::uint32_t vertexCount,
                             std::uint32_t startVertex) {
    if (enter(Call::draw, std::to_string(vertexCount) + " " + std::to_string(startVertex)) !=
        gpuOk) {
        return;
    }
    // Viewport, blend state, sampler and textures are not required here. An incomplete draw still
    // appears in calls, but leaves pending_ as it was.
    const bool complete = renderTarget_ != nullptr && vertexShader_ != nullptr &&
                          pixelShader_ != nullptr && inputLayout_ != nullptr &&
                          vertexBuffer_ != nullptr && bound.topologySet;
    if (!complete) {
        return;
    }
    pending_.drawn = true;
    // Returns a copy, so later uploads to the texture do not alter a recorded picture. An empty
    // slot or a released texture gives no bytes.
    auto contentsAt = [this](std::size_t slot) {
        const Object* texture =
            shaderResources_[slot] != nullptr ? shaderResources_[slot]->viewed : nullptr;
        return texture != nullptr ? texture->contents : std::vector<std::byte>{};
    };
    pending_.image = contentsAt(0);
    pending_.palette = contentsAt(1);
    const Object* previous = shaderResources_[2] != nullptr ? shaderResources_[2]->viewed : nullptr;
    // Minus one means that slot 2 shows no texture; 0 means a texture into which no picture has
    // been copied.
    pending_.previousPicture = previous != nullptr ? previous->copiedPicture : -1;
    // The counter is not reset by a clear or a present, so numbers keep rising from frame to
    // frame. A second draw in the same frame takes a new number and replaces the first one's data.
    pending_.picture = ++pictureCount_;
}

// Copies no texels, only the number of the picture in progress. It has to come after the draw and
// before the present or next clear, both of which replace pending_. If picture 5 is copied and its
// target shown in slot 2, the next draw records previousPicture 5 and picture 6.
GpuStatus FakeGraphicsApi::doCopyBackBuffer(const ContextRef&, const TextureRef&,
                                            const TextureRef& texture) {
    const GpuStatus status = enter(Call::copyBackBuffer, labelOf(texture.get()));
    if (status != gpuOk) {
        return status;
    }
    own(texture.get())->copiedPicture = pending_.picture;
    return gpuOk;
}

} // namespace tinkerloom::platform
