#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"

#include "platform/gpu/d3d11/d3d11_formats.hpp"
#include "platform/gpu/d3d11/hlsl_compile_message.hpp"
#include "platform/gpu/present_pacing.hpp"

#include <windows.h>
#include <chrono>
#include <d3d11.h>
#include <d3dcompiler.h>
#include <dxgi.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <timeapi.h>
#include <vector>

namespace tinkerloom::platform {

using namespace d3d11;

namespace {

// One reference to a COM object, dropped with the object of the layer that holds it.
template <class Interface>
class ComObject : public GpuObject {
public:
    explicit ComObject(Interface* object) : pointer(object) {}
    ~ComObject() override {
        if (pointer != nullptr) {
            pointer->Release();
        }
    }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    Interface* pointer;
};

double refreshRateOf(HWND window);

// The swap chain, the window it shows in and the pacing of its presentations.
class SwapChainObject final : public ComObject<IDXGISwapChain> {
public:
    SwapChainObject(IDXGISwapChain* chain, HWND shownIn) : ComObject(chain), window(shownIn) {}
    HWND window;
    PresentPacer pacer;

    // The refresh rate of the window's monitor, asked again once a second at most: asking the
    // system costs far more than a presentation may, and the window may move to another one.
    double currentRefreshRate() {
        const auto now = PresentPacer::Clock::now();
        if (!refreshRateRead_ || now - refreshRateReadAt_ > std::chrono::seconds(1)) {
            refreshRate_ = refreshRateOf(window);
            refreshRateReadAt_ = now;
            refreshRateRead_ = true;
        }
        return refreshRate_;
    }

private:
    double refreshRate_ = 0.0;
    PresentPacer::Clock::time_point refreshRateReadAt_{};
    bool refreshRateRead_ = false;
};

template <class Kind, class Interface>
GpuRef<Kind> wrap(Interface* object) {
    return GpuRef<Kind>(std::make_unique<ComObject<Interface>>(object));
}

// The interface behind a reference of this backend; null for an empty or foreign one.
template <class Interface, class Kind>
Interface* unwrap(const GpuRef<Kind>& ref) {
    const auto* object = dynamic_cast<const ComObject<Interface>*>(ref.get());
    return object != nullptr ? object->pointer : nullptr;
}

SwapChainObject* swapChainOf(const SwapChainRef& ref) {
    return dynamic_cast<SwapChainObject*>(ref.get());
}

// Drops a reference this function was handed when nobody takes it.
template <class Interface>
struct ReleaseOnExit {
    Interface* object = nullptr;
    ~ReleaseOnExit() {
        if (object != nullptr) {
            object->Release();
        }
    }
};

// The refresh rate of the monitor that shows most of the window, in hertz; 0 when unknown.
double refreshRateOf(HWND window) {
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return 0.0;
    }
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
        return 0.0;
    }
    // 0 and 1 stand for the hardware's default rate.
    return mode.dmDisplayFrequency > 1 ? static_cast<double>(mode.dmDisplayFrequency) : 0.0;
}

std::vector<char> readWholeFile(const std::filesystem::path& file, bool& readable) {
    std::ifstream in(file, std::ios::binary);
    readable = in.is_open();
    if (!readable) {
        return {};
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    readable = !in.bad();
    return bytes;
}

class Direct3d11GraphicsApi final : public GraphicsApi {
public:
    GpuStatus createDeviceAndSwapChain(WindowHandle window, const SwapChainDescription& description,
                                       SwapChainRef& swapChain, DeviceRef& device,
                                       ContextRef& context) override {
        const auto handle = static_cast<HWND>(window.native);
        if (handle == nullptr || !IsWindow(handle)) {
            return gpuNoWindow;
        }
        preciseSleeps();
        DXGI_SWAP_CHAIN_DESC chainDescription{};
        // Width and height 0: the buffers take the size of the client area.
        chainDescription.BufferDesc.Format = dxgiFormat(description.format);
        chainDescription.SampleDesc.Count = description.sampleCount;
        chainDescription.SampleDesc.Quality = description.sampleQuality;
        chainDescription.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        chainDescription.BufferCount = description.bufferCount;
        chainDescription.OutputWindow = handle;
        chainDescription.Windowed = description.windowed ? TRUE : FALSE;
        chainDescription.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        chainDescription.Flags = 0;

        IDXGISwapChain* chain = nullptr;
        ID3D11Device* madeDevice = nullptr;
        ID3D11DeviceContext* madeContext = nullptr;
        const HRESULT result = D3D11CreateDeviceAndSwapChain(
            nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
            &chainDescription, &chain, &madeDevice, nullptr, &madeContext);
        if (result != S_OK) {
            for (IUnknown* made :
                 {static_cast<IUnknown*>(chain), static_cast<IUnknown*>(madeDevice),
                  static_cast<IUnknown*>(madeContext)}) {
                if (made != nullptr) {
                    made->Release();
                }
            }
            return static_cast<GpuStatus>(result);
        }
        keepAltEnterFromTheWindow(chain, handle);
        swapChain = SwapChainRef(std::make_unique<SwapChainObject>(chain, handle));
        device = wrap<DeviceKind>(madeDevice);
        context = wrap<ContextKind>(madeContext);
        return gpuOk;
    }

    GpuStatus getBackBuffer(const SwapChainRef& swapChain, TextureRef& backBuffer) override {
        SwapChainObject* chain = swapChainOf(swapChain);
        if (chain == nullptr) {
            return gpuInvalidArgument;
        }
        ID3D11Texture2D* buffer = nullptr;
        const HRESULT result = chain->pointer->GetBuffer(0, __uuidof(ID3D11Texture2D),
                                                         reinterpret_cast<void**>(&buffer));
        if (result != S_OK) {
            return static_cast<GpuStatus>(result);
        }
        backBuffer = wrap<TextureKind, ID3D11Resource>(buffer);
        return gpuOk;
    }

    bool getClientRect(WindowHandle window, ClientRect& rect) override {
        RECT client;
        if (window.native == nullptr || !GetClientRect(static_cast<HWND>(window.native), &client)) {
            return false;
        }
        rect = ClientRect{client.left, client.top, client.right, client.bottom};
        return true;
    }

    GpuStatus present(const SwapChainRef& swapChain, std::uint32_t syncInterval) override {
        SwapChainObject* chain = swapChainOf(swapChain);
        if (chain == nullptr) {
            return gpuInvalidArgument;
        }
        // The layer's model of the presentation queue holds the caller where the driver does
        // not (Wine); where it does, the driver's own queue holds the caller first.
        const PresentPacer::Presentation paced = chain->pacer.present(
            PresentPacer::Clock::now(), syncInterval, chain->currentRefreshRate());
        std::this_thread::sleep_until(paced.callerResumes);
        const HRESULT result = chain->pointer->Present(syncInterval, 0);
        return result == DXGI_STATUS_OCCLUDED ? gpuOccluded : static_cast<GpuStatus>(result);
    }

    GpuStatus createRenderTargetView(const DeviceRef& device, const TextureRef& backBuffer,
                                     RenderTargetRef& renderTarget) override {
        ID3D11Device* madeBy = unwrap<ID3D11Device>(device);
        ID3D11Resource* buffer = unwrap<ID3D11Resource>(backBuffer);
        if (madeBy == nullptr || buffer == nullptr) {
            return gpuInvalidArgument;
        }
        ID3D11RenderTargetView* view = nullptr;
        const HRESULT result = madeBy->CreateRenderTargetView(buffer, nullptr, &view);
        if (result != S_OK) {
            return static_cast<GpuStatus>(result);
        }
        renderTarget = wrap<RenderTargetKind>(view);
        return gpuOk;
    }

    GpuStatus createBuffer(const DeviceRef& device, const BufferDescription& description,
                           std::span<const std::byte> initialData, BufferRef& buffer) override {
        ID3D11Device* madeBy = unwrap<ID3D11Device>(device);
        if (madeBy == nullptr || description.byteWidth == 0 ||
            (!initialData.empty() && initialData.size() < description.byteWidth)) {
            return gpuInvalidArgument;
        }
        D3D11_BUFFER_DESC bufferDescription{};
        bufferDescription.ByteWidth = description.byteWidth;
        bufferDescription.Usage = d3dUsage(description.usage);
        bufferDescription.BindFlags =
            description.bindVertexBuffer ? UINT{D3D11_BIND_VERTEX_BUFFER} : 0u;
        bufferDescription.CPUAccessFlags = description.cpuWrite ? UINT{D3D11_CPU_ACCESS_WRITE} : 0u;
        D3D11_SUBRESOURCE_DATA data{};
        data.pSysMem = initialData.data();
        ID3D11Buffer* made = nullptr;
        const HRESULT result =
            madeBy->CreateBuffer(&bufferDescription, initialData.empty() ? nullptr : &data, &made);
        if (result != S_OK) {
            return static_cast<GpuStatus>(result);
        }
        buffer = wrap<BufferKind>(made);
        return gpuOk;
    }

    GpuStatus createBlendState(const DeviceRef& device, const BlendDescription& description,
                               BlendStateRef& blendState) override {
        ID3D11Device* madeBy = unwrap<ID3D11Device>(device);
        if (madeBy == nullptr) {
            return gpuInvalidArgument;
        }
        D3D11_BLEND_DESC blend{};
        blend.AlphaToCoverageEnable = description.alphaToCoverage ? TRUE : FALSE;
        blend.IndependentBlendEnable = description.independentBlend ? TRUE : FALSE;
        D3D11_RENDER_TARGET_BLEND_DESC& target = blend.RenderTarget[0];
        target.BlendEnable = description.blendEnable ? TRUE : FALSE;
        target.SrcBlend = d3dBlend(description.sourceBlend);
        target.DestBlend = d3dBlend(description.destinationBlend);
        target.BlendOp = d3dBlendOperation(description.blendOperation);
        target.SrcBlendAlpha = d3dBlend(description.sourceBlendAlpha);
        target.DestBlendAlpha = d3dBlend(description.destinationBlendAlpha);
        target.BlendOpAlpha = d3dBlendOperation(description.blendOperationAlpha);
        target.RenderTargetWriteMask = description.writeMask;
        ID3D11BlendState* made = nullptr;
        const HRESULT result = madeBy->CreateBlendState(&blend, &made);
        if (result != S_OK) {
            return static_cast<GpuStatus>(result);
        }
        blendState = wrap<BlendStateKind>(made);
        return gpuOk;
    }

    GpuStatus createTexture(const DeviceRef& device, const TextureDescription& description,
                            TextureRef& texture) override {
        ID3D11Device* madeBy = unwrap<ID3D11Device>(device);
        if (madeBy == nullptr) {
            return gpuInvalidArgument;
        }
        const UINT bind = description.bindShaderResource ? UINT{D3D11_BIND_SHADER_RESOURCE} : 0u;
        const UINT cpu = description.cpuWrite ? UINT{D3D11_CPU_ACCESS_WRITE} : 0u;
        HRESULT result = S_OK;
        ID3D11Resource* made = nullptr;
        if (description.dimension == TextureDimension::oneD) {
            D3D11_TEXTURE1D_DESC oneD{};
            oneD.Width = description.width;
            oneD.MipLevels = description.mipLevels;
            oneD.ArraySize = description.arraySize;
            oneD.Format = dxgiFormat(description.format);
            oneD.Usage = d3dUsage(description.usage);
            oneD.BindFlags = bind;
            oneD.CPUAccessFlags = cpu;
            ID3D11Texture1D* madeOneD = nullptr;
            result = madeBy->CreateTexture1D(&oneD, nullptr, &madeOneD);
            made = madeOneD;
        } else {
            D3D11_TEXTURE2D_DESC twoD{};
            twoD.Width = description.width;
            twoD.Height = description.height;
            twoD.MipLevels = description.mipLevels;
            twoD.ArraySize = description.arraySize;
            twoD.Format = dxgiFormat(description.format);
            twoD.SampleDesc.Count = description.sampleCount;
            twoD.SampleDesc.Quality = description.sampleQuality;
            twoD.Usage = d3dUsage(description.usage);
            twoD.BindFlags = bind;
            twoD.CPUAccessFlags = cpu;
            ID3D11Texture2D* madeTwoD = nullptr;
            result = madeBy->CreateTexture2D(&twoD, nullptr, &madeTwoD);
            made = madeTwoD;
        }
        if (result != S_OK) {
            if (made != nullptr) {
                made->Release();
            }
            return static_cast<GpuStatus>(result);
        }
        texture = wrap<TextureKind>(made);
        return gpuOk;
    }

    GpuStatus createShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                       const ShaderResourceViewDescription& description,
                                       ShaderResourceViewRef& view) override {
        ID3D11Device* madeBy = unwrap<ID3D11Device>(device);
        ID3D11Resource* resource = unwrap<ID3D11Resource>(texture);
        if (madeBy == nullptr || resource == nullptr) {
            return gpuInvalidArgument;
        }
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDescription{};
        viewDescription.Format = dxgiFormat(description.format);
        if (description.dimension == TextureDimension::oneD) {
            viewDescription.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE1D;
            viewDescription.Texture1D.MostDetailedMip = description.mostDetailedMip;
            viewDescription.Texture1D.MipLevels = description.mipLevels;
        } else {
            viewDescription.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
            viewDescription.Texture2D.MostDetailedMip = description.mostDetailedMip;
            viewDescription.Texture2D.MipLevels = description.mipLevels;
        }
        ID3D11ShaderResourceView* made = nullptr;
        const HRESULT result = madeBy->CreateShaderResourceView(resource, &viewDescription, &made);
        if (result != S_OK) {
            return static_cast<GpuStatus>(result);
        }
        view = wrap<ShaderResourceViewKind>(made);
        return gpuOk;
    }

    GpuStatus createSamplerState(const DeviceRef& device, const SamplerDescription& description,
                                 SamplerStateRef& sampler) override {
        ID3D11Device* madeBy = unwrap<ID3D11Device>(device);
        if (madeBy == nullptr) {
            return gpuInvalidArgument;
        }
        D3D11_SAMPLER_DESC samplerDescription{};
        samplerDescription.Filter = d3dFilter(description.filter);
        samplerDescription.AddressU = d3dAddressMode(description.addressU);
        samplerDescription.AddressV = d3dAddressMode(description.addressV);
        samplerDescription.AddressW = d3dAddressMode(description.addressW);
        samplerDescription.MipLODBias = description.mipLodBias;
        samplerDescription.MaxAnisotropy = description.maxAnisotropy;
        samplerDescription.ComparisonFunc = d3dComparison(description.comparison);
        for (int channel = 0; channel < 4; ++channel) {
            samplerDescription.BorderColor[channel] = description.borderColour[channel];
        }
        samplerDescription.MinLOD = description.minLod;
        samplerDescription.MaxLOD = description.maxLod;
        ID3D11SamplerState* made = nullptr;
        const HRESULT result = madeBy->CreateSamplerState(&samplerDescription, &made);
        if (result != S_OK) {
            return static_cast<GpuStatus>(result);
        }
        sampler = wrap<SamplerStateKind>(made);
        return gpuOk;
    }

    GpuStatus createVertexShader(const DeviceRef& device, std::span<const std::byte> code,
                                 VertexShaderRef& shader) override {
        ID3D11Device* madeBy = unwrap<ID3D11Device>(device);
        if (madeBy == nullptr || code.empty()) {
            return gpuInvalidArgument;
        }
        ID3D11VertexShader* made = nullptr;
        const HRESULT result = madeBy->CreateVertexShader(code.data(), code.size(), nullptr, &made);
        if (result != S_OK) {
            return static_cast<GpuStatus>(result);
        }
        shader = wrap<VertexShaderKind>(made);
        return gpuOk;
    }

    GpuStatus createPixelShader(const DeviceRef& device, std::span<const std::byte> code,
                                PixelShaderRef& shader) override {
        ID3D11Device* madeBy = unwrap<ID3D11Device>(device);
        if (madeBy == nullptr || code.empty()) {
            return gpuInvalidArgument;
        }
        ID3D11PixelShader* made = nullptr;
        const HRESULT result = madeBy->CreatePixelShader(code.data(), code.size(), nullptr, &made);
        if (result != S_OK) {
            return static_cast<GpuStatus>(result);
        }
        shader = wrap<PixelShaderKind>(made);
        return gpuOk;
    }

    GpuStatus createInputLayout(const DeviceRef& device, std::span<const VertexElement> elements,
                                std::span<const std::byte> vertexShaderCode,
                                InputLayoutRef& layout) override {
        ID3D11Device* madeBy = unwrap<ID3D11Device>(device);
        if (madeBy == nullptr || vertexShaderCode.empty()) {
            return gpuInvalidArgument;
        }
        // The semantic names as the zero-terminated strings Direct3D reads.
        std::vector<std::string> names;
        names.reserve(elements.size());
        for (const VertexElement& element : elements) {
            names.emplace_back(element.semanticName);
        }
        std::vector<D3D11_INPUT_ELEMENT_DESC> described;
        for (std::size_t index = 0; index < elements.size(); ++index) {
            const VertexElement& element = elements[index];
            D3D11_INPUT_ELEMENT_DESC entry{};
            entry.SemanticName = names[index].c_str();
            entry.SemanticIndex = element.semanticIndex;
            entry.Format = vertexFormat(element.format);
            entry.InputSlot = element.inputSlot;
            entry.AlignedByteOffset = element.alignedByteOffset == appendAlignedElement
                                          ? D3D11_APPEND_ALIGNED_ELEMENT
                                          : element.alignedByteOffset;
            entry.InputSlotClass = d3dInputClassification(element.classification);
            entry.InstanceDataStepRate = element.instanceStepRate;
            described.push_back(entry);
        }
        ID3D11InputLayout* made = nullptr;
        const HRESULT result =
            madeBy->CreateInputLayout(described.data(), static_cast<UINT>(described.size()),
                                      vertexShaderCode.data(), vertexShaderCode.size(), &made);
        if (result != S_OK) {
            return static_cast<GpuStatus>(result);
        }
        layout = wrap<InputLayoutKind>(made);
        return gpuOk;
    }

    GpuStatus compileShaderFromFile(const std::filesystem::path& file,
                                    std::span<const ShaderMacro> macros,
                                    std::string_view entryPoint, std::string_view profile,
                                    ShaderCodeRef& code, std::string& firstError) override {
        const std::u8string fileName8 = file.filename().u8string();
        const std::string fileName(fileName8.begin(), fileName8.end());
        bool readable = false;
        const std::vector<char> source = readWholeFile(file, readable);
        if (!readable) {
            firstError = fileName + ": cannot be read";
            return gpuCompileFailed;
        }
        std::vector<D3D_SHADER_MACRO> definitions;
        for (const ShaderMacro& macro : macros) {
            definitions.push_back({macro.name.c_str(), macro.definition.c_str()});
        }
        definitions.push_back({nullptr, nullptr});
        const std::string entry(entryPoint);
        const std::string target(profile);
        ID3DBlob* compiled = nullptr;
        ID3DBlob* messages = nullptr;
        // No include handler: the file is self-contained.
        const HRESULT result =
            D3DCompile(source.data(), source.size(), fileName.c_str(), definitions.data(), nullptr,
                       entry.c_str(), target.c_str(), 0, 0, &compiled, &messages);
        ReleaseOnExit<ID3DBlob> messagesOwner{messages};
        if (FAILED(result) || compiled == nullptr) {
            if (compiled != nullptr) {
                compiled->Release();
            }
            std::string text;
            if (messages != nullptr) {
                text.assign(static_cast<const char*>(messages->GetBufferPointer()),
                            messages->GetBufferSize());
            }
            firstError = firstCompilerMessage(text, fileName, entry);
            return gpuCompileFailed;
        }
        code = wrap<ShaderCodeKind, ID3DBlob>(compiled);
        return gpuOk;
    }

    std::span<const std::byte> shaderCode(const ShaderCodeRef& code) override {
        ID3DBlob* blob = unwrap<ID3DBlob>(code);
        if (blob == nullptr) {
            return {};
        }
        return {static_cast<const std::byte*>(blob->GetBufferPointer()), blob->GetBufferSize()};
    }

    void setRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget) override {
        if (ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context)) {
            ID3D11RenderTargetView* view = unwrap<ID3D11RenderTargetView>(renderTarget);
            on->OMSetRenderTargets(view != nullptr ? 1 : 0, view != nullptr ? &view : nullptr,
                                   nullptr);
        }
    }

    void setViewport(const ContextRef& context, const Viewport& viewport) override {
        if (ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context)) {
            const D3D11_VIEWPORT port{viewport.topLeftX, viewport.topLeftY, viewport.width,
                                      viewport.height,   viewport.minDepth, viewport.maxDepth};
            on->RSSetViewports(1, &port);
        }
    }

    void setBlendState(const ContextRef& context, const BlendStateRef& blendState,
                       const std::array<float, 4>& blendFactor, std::uint32_t sampleMask) override {
        if (ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context)) {
            on->OMSetBlendState(unwrap<ID3D11BlendState>(blendState), blendFactor.data(),
                                sampleMask);
        }
    }

    void setPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                const ShaderResourceViewRef& view) override {
        ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context);
        if (on != nullptr && slot < D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT) {
            ID3D11ShaderResourceView* bound = unwrap<ID3D11ShaderResourceView>(view);
            on->PSSetShaderResources(slot, 1, &bound);
        }
    }

    void setPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                               const SamplerStateRef& sampler) override {
        ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context);
        if (on != nullptr && slot < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT) {
            ID3D11SamplerState* bound = unwrap<ID3D11SamplerState>(sampler);
            on->PSSetSamplers(slot, 1, &bound);
        }
    }

    void setVertexShader(const ContextRef& context, const VertexShaderRef& shader) override {
        if (ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context)) {
            on->VSSetShader(unwrap<ID3D11VertexShader>(shader), nullptr, 0);
        }
    }

    void setPixelShader(const ContextRef& context, const PixelShaderRef& shader) override {
        if (ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context)) {
            on->PSSetShader(unwrap<ID3D11PixelShader>(shader), nullptr, 0);
        }
    }

    void setInputLayout(const ContextRef& context, const InputLayoutRef& layout) override {
        if (ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context)) {
            on->IASetInputLayout(unwrap<ID3D11InputLayout>(layout));
        }
    }

    void setVertexBuffer(const ContextRef& context, std::uint32_t slot, const BufferRef& buffer,
                         std::uint32_t stride, std::uint32_t offset) override {
        ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context);
        if (on != nullptr && slot < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT) {
            ID3D11Buffer* bound = unwrap<ID3D11Buffer>(buffer);
            const UINT strides[] = {stride};
            const UINT offsets[] = {offset};
            on->IASetVertexBuffers(slot, 1, &bound, strides, offsets);
        }
    }

    void setPrimitiveTopology(const ContextRef& context, PrimitiveTopology topology) override {
        if (ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context)) {
            on->IASetPrimitiveTopology(d3dTopology(topology));
        }
    }

    GpuStatus mapDiscard(const ContextRef& context, const TextureRef& texture,
                         MappedTexture& mapping) override {
        ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context);
        ID3D11Resource* resource = unwrap<ID3D11Resource>(texture);
        if (on == nullptr || resource == nullptr) {
            return gpuInvalidArgument;
        }
        D3D11_MAPPED_SUBRESOURCE mapped{};
        const HRESULT result = on->Map(resource, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
        if (result != S_OK) {
            return static_cast<GpuStatus>(result);
        }
        mapping.data = static_cast<std::byte*>(mapped.pData);
        mapping.rowPitch = mapped.RowPitch;
        return gpuOk;
    }

    void unmap(const ContextRef& context, const TextureRef& texture) override {
        ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context);
        ID3D11Resource* resource = unwrap<ID3D11Resource>(texture);
        if (on != nullptr && resource != nullptr) {
            on->Unmap(resource, 0);
        }
    }

    void clearRenderTarget(const ContextRef& context, const RenderTargetRef& renderTarget,
                           const std::array<float, 4>& colour) override {
        ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context);
        ID3D11RenderTargetView* view = unwrap<ID3D11RenderTargetView>(renderTarget);
        if (on != nullptr && view != nullptr) {
            on->ClearRenderTargetView(view, colour.data());
        }
    }

    void draw(const ContextRef& context, std::uint32_t vertexCount,
              std::uint32_t startVertex) override {
        if (ID3D11DeviceContext* on = unwrap<ID3D11DeviceContext>(context)) {
            on->Draw(vertexCount, startVertex);
        }
    }

private:
    // The pacing sleeps to a vertical blank; the system's default timer granularity (up to
    // 15.6 ms) would miss most of them.
    void preciseSleeps() {
        if (!timerPeriodSet_) {
            timerPeriodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
        }
    }

    // DXGI would otherwise switch the window to full screen on Alt+Enter, behind the back of
    // the program, which makes every swap chain windowed.
    static void keepAltEnterFromTheWindow(IDXGISwapChain* chain, HWND window) {
        IDXGIFactory* factory = nullptr;
        if (chain->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory)) == S_OK &&
            factory != nullptr) {
            factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
            factory->Release();
        }
    }

    bool timerPeriodSet_ = false;
};

} // namespace

GraphicsApi& direct3d11GraphicsApi() {
    static Direct3d11GraphicsApi api;
    return api;
}

} // namespace tinkerloom::platform
