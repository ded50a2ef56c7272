// A graphics backend without a device, for tests of the layers above. It records every call
// that passes the interface's checks (those the interface refuses never reach a backend),
// keeps what a device would show (each texture's contents as last transferred, the image and
// palette drawn at each presentation) and can be told to fail any chosen call.
#pragma once

#include "platform/gpu/graphics_api.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tinkerloom::platform {

class FakeGraphicsApi final : public GraphicsApi {
public:
    // The operations, as they appear in `calls` and as failInjected() names them.
    enum class Call : std::uint8_t {
        createDeviceAndSwapChain,
        getBackBuffer,
        getClientRect,
        present,
        createRenderTargetView,
        createBuffer,
        createBlendState,
        createTexture,
        createShaderResourceView,
        createSamplerState,
        createVertexShader,
        createPixelShader,
        createInputLayout,
        compileShaderFromFile,
        shaderCode,
        texturesReadBy,
        setRenderTarget,
        setViewport,
        setBlendState,
        setPixelShaderResource,
        setPixelShaderSampler,
        setVertexShader,
        setPixelShader,
        setInputLayout,
        setVertexBuffer,
        setPrimitiveTopology,
        mapDiscard,
        unmap,
        clearRenderTarget,
        draw,
        copyBackBuffer,
    };
    static std::string_view callName(Call call);

    // One recorded compile: what the compiler was asked.
    struct RecordedCompile {
        std::filesystem::path file;
        std::vector<ShaderMacro> macros;
        std::string entryPoint;
        std::string profile;
    };

    // One recorded presentation: the sync interval, and whether a draw since the previous
    // presentation showed the textures bound at slots 0 and 1 (their contents at the draw).
    // Every complete draw makes a picture numbered from 1 in the back buffer; copyBackBuffer
    // gives its copy target that number, so that slot 2 tells which picture it held.
    struct RecordedPresent {
        std::uint32_t syncInterval = 0;
        bool drawn = false;
        std::vector<std::byte> image;   // contents of the texture behind slot 0
        std::vector<std::byte> palette; // contents of the texture behind slot 1
        int picture = 0;                // the number of the last draw's picture; 0 for none
        // The number of the picture copied into the texture behind slot 2 at the draw; 0 for
        // none (a copy target starts dark), -1 for no texture there.
        int previousPicture = -1;
        std::array<float, 4> clearColour{};
        bool cleared = false;
    };

    FakeGraphicsApi();
    ~FakeGraphicsApi() override;
    FakeGraphicsApi(const FakeGraphicsApi&) = delete;
    FakeGraphicsApi& operator=(const FakeGraphicsApi&) = delete;

    // A window handle the fake accepts.
    WindowHandle window() const;

    // mapDiscard succeeds but hands out no memory (a null mapping), as a faulty driver might.
    bool mapsWithoutMemory = false;

    // What getClientRect reports, or that it fails.
    ClientRect clientRect{0, 0, 640, 480};
    bool clientRectFails = false;

    // The `occurrence`-th call of `call` from now on (1 = the next one) that passes the
    // interface's checks fails with `status`.
    // For getClientRect the status is ignored: it reports failure. For the setting and drawing
    // operations, which return nothing, a failure is ignored as a driver would ignore it.
    void failCall(Call call, GpuStatus status = gpuInjectedFailure, int occurrence = 1);
    void clearFailures();

    // Everything recorded, in order: the operation's name, then what it was given or made
    // ("createTexture texture 256x192"). Dropped references are recorded as "release <label>"
    // with the label the object was made with ("release view of texture 256x192").
    std::vector<std::string> calls;
    std::vector<RecordedCompile> compiles;
    std::vector<RecordedPresent> presents;

    // How many calls of each operation reached the fake, failed ones included.
    int callCount(Call call) const;
    // Objects made and not yet released.
    int liveObjectCount() const { return liveObjects_; }

    // The contents of a texture as last transferred (unmapped); empty for no texture.
    std::vector<std::byte> textureContents(const TextureRef& texture) const;
    // The label the fake gave an object, "" for an empty reference.
    template <class Kind>
    static std::string label(const GpuRef<Kind>& ref) {
        return labelOf(ref.get());
    }

    // Extra bytes at the end of each mapped texture row, so that a caller which ignores the
    // row pitch shows up; a fresh mapping holds garbage, as after a discard.
    std::uint32_t rowPadding = 64;

    // The state the fake's context holds, by the labels of the bound objects ("" for none).
    struct BoundState {
        std::string renderTarget;
        Viewport viewport;
        bool viewportSet = false;
        std::string blendState;
        std::array<std::string, pixelShaderSlotCount> pixelShaderResources;
        std::string pixelShaderSampler; // slot 0's
        std::string vertexShader;
        std::string pixelShader;
        std::string inputLayout;
        std::string vertexBuffer;
        std::uint32_t vertexStride = 0;
        std::uint32_t vertexOffset = 0;
        bool topologySet = false;
        PrimitiveTopology topology = PrimitiveTopology::triangleList;
    };
    BoundState bound;

    // The descriptions the objects were made with, by label, as last made.
    std::map<std::string, TextureDescription> textureDescriptions;
    std::map<std::string, ShaderResourceViewDescription> viewDescriptions;
    std::optional<BlendDescription> lastBlendDescription;
    std::optional<SamplerDescription> lastSamplerDescription;
    BufferDescription lastBufferDescription;
    std::vector<std::byte> lastBufferData;
    std::vector<std::string> lastInputLayout; // "POSITION 0 float3 slot 0 offset 0", ...
    SwapChainDescription lastSwapChainDescription;

    struct Object; // defined in the source file

protected:
    bool owns(const GpuObject& object) const override;

    GpuStatus doCreateDeviceAndSwapChain(WindowHandle window,
                                         const SwapChainDescription& description,
                                         SwapChainRef& swapChain, DeviceRef& device,
                                         ContextRef& context) override;
    GpuStatus doGetBackBuffer(const SwapChainRef& swapChain, TextureRef& backBuffer) override;
    bool doGetClientRect(WindowHandle window, ClientRect& rect) override;
    GpuStatus doPresent(const SwapChainRef& swapChain, std::uint32_t syncInterval) override;
    GpuStatus doCreateRenderTargetView(const DeviceRef& device, const TextureRef& backBuffer,
                                       RenderTargetRef& renderTarget) override;
    GpuStatus doCreateBuffer(const DeviceRef& device, const BufferDescription& description,
                             std::span<const std::byte> initialData, BufferRef& buffer) override;
    GpuStatus doCreateBlendState(const DeviceRef& device, BlendDescription description,
                                 BlendStateRef& blendState) override;
    GpuStatus doCreateTexture(const DeviceRef& device, const TextureDescription& description,
                              TextureRef& texture) override;
    GpuStatus doCreateShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                         const ShaderResourceViewDescription& description,
                                         ShaderResourceViewRef& view) override;
    GpuStatus doCreateSamplerState(const DeviceRef& device, SamplerDescription description,
                                   SamplerStateRef& sampler) override;
    GpuStatus doCreateVertexShader(const DeviceRef& device, std::span<const std::byte> code,
                                   VertexShaderRef& shader) override;
    GpuStatus doCreatePixelShader(const DeviceRef& device, std::span<const std::byte> code,
                                  PixelShaderRef& shader) override;
    GpuStatus doCreateInputLayout(const DeviceRef& device, std::span<const VertexElement> elements,
                                  std::span<const std::byte> vertexShaderCode,
                                  InputLayoutRef& layout) override;
    GpuStatus doCompileShaderFromFile(const std::filesystem::path& file,
                                      std::span<const ShaderMacro> macros,
                                      std::string_view entryPoint, std::string_view profile,
                                      ShaderCodeRef& code, std::string& firstError) override;
    std::span<const std::byte> doShaderCode(const ShaderCodeRef& code) override;
    // The slots whose register (register(t<n>)) the compiled file names.
    std::uint32_t doTexturesReadBy(const ShaderCodeRef& code) override;
    void doSetRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget) override;
    void doSetViewport(const ContextRef& context, const Viewport& viewport) override;
    void doSetBlendState(const ContextRef& context, const BlendStateRef& blendState) override;
    void doSetPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                  const ShaderResourceViewRef& view) override;
    void doSetPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                                 const SamplerStateRef& sampler) override;
    void doSetVertexShader(const ContextRef& context, const VertexShaderRef& shader) override;
    void doSetPixelShader(const ContextRef& context, const PixelShaderRef& shader) override;
    void doSetInputLayout(const ContextRef& context, const InputLayoutRef& layout) override;
    void doSetVertexBuffer(const ContextRef& context, const BufferRef& buffer, std::uint32_t stride,
                           std::uint32_t offset) override;
    void doSetPrimitiveTopology(const ContextRef& context, PrimitiveTopology topology) override;
    GpuStatus doMapDiscard(const ContextRef& context, const TextureRef& texture,
                           MappedTexture& mapping) override;
    void doUnmap(const ContextRef& context, const TextureRef& texture) override;
    void doClearRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget,
                             const std::array<float, 4>& colour) override;
    void doDraw(const ContextRef& context, std::uint32_t vertexCount,
                std::uint32_t startVertex) override;
    GpuStatus doCopyBackBuffer(const ContextRef& context, const TextureRef& backBuffer,
                               const TextureRef& texture) override;

private:
    friend struct Object;
    GpuStatus enter(Call call, std::string detail = {});
    void forget(const Object* object);
    Object* own(const GpuObject* object) const;
    template <class Kind>
    GpuRef<Kind> make(std::string label);
    static std::string labelOf(const GpuObject* object);

    std::map<Call, std::vector<std::pair<int, GpuStatus>>> pendingFailures_;
    std::map<Call, int> callCounts_;
    int liveObjects_ = 0;
    std::vector<Object*> objects_;
    // What the context holds, for drawing.
    std::array<const Object*, pixelShaderSlotCount> shaderResources_{};
    const Object* vertexShader_ = nullptr;
    const Object* pixelShader_ = nullptr;
    const Object* inputLayout_ = nullptr;
    const Object* vertexBuffer_ = nullptr;
    const Object* renderTarget_ = nullptr;
    RecordedPresent pending_;
    int pictureCount_ = 0;
    char windowToken_ = 0;
};

} // namespace tinkerloom::platform
