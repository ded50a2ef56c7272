/*
 * Drives Direct3D 11 for the graphics layer: it opens a device with a swap chain on a window,
 * makes resources on that device, and sets state and draws through its immediate context.
 * createDeviceAndSwapChain comes first, since its device and context are what the other calls work
 * on. A frame reaches the screen through getBackBuffer, createRenderTargetView, setRenderTarget,
 * the drawing calls and present. The create methods unwrap their arguments, let a ComPtr own what
 * Direct3D makes, and wrap it in a Ref on S_OK; on failure the caller's Ref keeps its old value.
 * The setters report nothing and skip a context that cannot be unwrapped.
 */
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"

#include "platform/gpu/d3d11/d3d11_formats.hpp"
#include "platform/gpu/d3d11/d3d11_objects.hpp"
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
#include <utility>
#include <vector>

namespace tinkerloom::platform {

using namespace d3d11;

namespace {

// The refresh rate of the monitor that shows most of the window, in hertz; 0 when unknown.
double refreshRateOf(HWND window) {
    // The size must be filled in before the call: it tells GetMonitorInfoW that this is the
    // extended structure, the one with room for the device name used below.
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    // MONITOR_DEFAULTTONEAREST still yields a monitor for a window that lies outside all of them.
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return 0.0;
    }
    // The device name ties this query to the monitor found above; a null name would ask about the
    // display of the calling thread instead. dmSize, too, has to be set beforehand.
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
        return 0.0;
    }
    // 0 and 1 stand for the hardware's default rate.
    return mode.dmDisplayFrequency > 1 ? static_cast<double>(mode.dmDisplayFrequency) : 0.0;
}

// The swap chain, the window it shows in and the pacing of its presentations.
class SwapChainObject final : public D3dObject<IDXGISwapChain> {
public:
    // Takes over the caller's reference to the chain. The window handle is merely remembered, not
    // owned, and serves to find the monitor again in currentRefreshRate.
    SwapChainObject(ComPtr<IDXGISwapChain> chain, HWND shownIn)
        : D3dObject(std::move(chain)), window(shownIn) {}
    HWND window;
    // Kept with the chain because it carries over from one presentation to the next: each swap
    // chain is paced by its own history, and a new chain starts with a fresh one.
    PresentPacer pacer;

    // The refresh rate of the window's monitor, asked again once a second at most: asking the
    // system costs far more than a presentation may, and the window may move to another one.
    double currentRefreshRate() {
        const auto now = PresentPacer::Clock::now();
        // The flag forces the first query. After that the age decides: with a reading taken at
        // 10.0 s, a call at 10.9 s returns the stored rate and one at 11.1 s asks again. An
        // unknown rate, 0, is stored for the same second, so a failing query is not repeated with
        // each frame.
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
    // Tells "never asked" from "asked, but unknown"; refreshRate_ is 0 in both cases.
    bool refreshRateRead_ = false;
};

// Gives null both for an empty ref and for an object of another class, and callers turn that into
// gpuInvalidArgument. The pointer is borrowed and lasts no longer than the object in the ref.
SwapChainObject* swapChainOf(const SwapChainRef& ref) {
    return dynamic_cast<SwapChainObject*>(ref.get());
}

// DXGI would otherwise switch the window to full screen on Alt+Enter, behind the back of the
// program, which makes every swap chain windowed.
void keepAltEnterFromTheWindow(IDXGISwapChain& chain, HWND window) {
    // The association has to be made on the factory that created the chain, so it is fetched from
    // the chain and not created anew. GetParent adds a reference, which the ComPtr gives back. If
    // the factory cannot be had, the shortcut stays active and creation carries on.
    ComPtr<IDXGIFactory> factory;
    if (chain.GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(factory.GetAddressOf())) ==
            S_OK &&
        factory != nullptr) {
        factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
    }
}

// An unopened file and an empty one both give no bytes; readable is what tells them apart, so
// callers test it before using the result. Binary mode keeps line ends as they are in the file.
std::vector<char> readWholeFile(const std::filesystem::path& file, bool& readable) {
    std::ifstream in(file, std::ios::binary);
    readable = in.is_open();
    if (!readable) {
        return {};
    }
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named bytes.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    readable = !in.bad();
    return bytes;
}

} // namespace

// Windows wants each successful timeBeginPeriod matched by a timeEndPeriod with the same value, so
// this runs only when the flag says that the request was granted.
Direct3d11GraphicsApi::~Direct3d11GraphicsApi() {
    if (timerPeriodSet_) {
        timeEndPeriod(1);
    }
}

// Asks for a timer resolution of 1 ms so that the sleep in present ends close to its time; at the
// usual tick of about 15.6 ms it could overshoot by nearly a whole 60 Hz frame (16.7 ms). The flag
// keeps a second device from asking twice. After a refusal it stays false, and the next creation
// tries again.
void Direct3d11GraphicsApi::preciseSleeps() {
    if (!timerPeriodSet_) {
        timerPeriodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
}

// The three results are assigned together at the end, after the last step that can fail, so a
// caller never sees a new device paired with an old context.
GpuStatus Direct3d11GraphicsApi::createDeviceAndSwapChain(WindowHandle window,
                                                          const SwapChainDescription& description,
                                                          SwapChainRef& swapChain,
                                                          DeviceRef& device, ContextRef& context) {
    const auto handle = static_cast<HWND>(window.native);
    // Checked before anything else, so a null handle or one of a destroyed window returns without
    // touching the timer resolution.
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
    // With this effect the contents of the back buffer are undefined after a presentation, so a
    // frame cannot build on the one before it. It also permits sample counts above 1, which the
    // flip effects refuse.
    chainDescription.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    chainDescription.Flags = 0;

    // Whatever a failed call made anyway is released with these.
    ComPtr<IDXGISwapChain> chain;
    ComPtr<ID3D11Device> madeDevice;
    ComPtr<ID3D11DeviceContext> madeContext;
    // The null adapter picks the default one. The null list of feature levels lets the runtime try
    // its own, and the level reached is not asked for, as the null after the device shows.
    const HRESULT result = D3D11CreateDeviceAndSwapChain(
        nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
        &chainDescription, chain.GetAddressOf(), madeDevice.GetAddressOf(), nullptr,
        madeContext.GetAddressOf());
    // Compared with S_OK and not tested with FAILED, so a success code of another kind also ends
    // here and is handed to the caller unchanged.
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    // Has to come before the next statement, which moves the chain away and leaves the local
    // pointer null.
    keepAltEnterFromTheWindow(*chain.Get(), handle);
    // Built by hand and not with makeRef, because this object carries the window and the pacer
    // besides the interface.
    swapChain = SwapChainRef(std::make_unique<SwapChainObject>(std::move(chain), handle));
    device = makeRef<DeviceKind>(std::move(madeDevice));
    context = makeRef<ContextKind>(std::move(madeContext));
    return gpuOk;
}

GpuStatus Direct3d11GraphicsApi::getBackBuffer(const SwapChainRef& swapChain,
                                               TextureRef& backBuffer) {
    SwapChainObject* chain = swapChainOf(swapChain);
    if (chain == nullptr) {
        return gpuInvalidArgument;
    }
    // Held as a resource, as every texture of this backend is.
    ComPtr<ID3D11Resource> buffer;
    // Buffer 0 is the one that can be drawn into under the discard effect. The call asks for
    // ID3D11Texture2D but stores the pointer as ID3D11Resource; that works because the texture
    // interface derives from the resource interface and the two share one address.
    const HRESULT result = chain->com->GetBuffer(0, __uuidof(ID3D11Texture2D),
                                                 reinterpret_cast<void**>(buffer.GetAddressOf()));
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    backBuffer = makeRef<TextureKind>(std::move(buffer));
    return gpuOk;
}

bool Direct3d11GraphicsApi::getClientRect(WindowHandle window, ClientRect& rect) {
    RECT client;
    // Windows reports client areas with left and top at 0, so right and bottom are the width and
    // height in pixels. On failure rect keeps its old contents.
    if (window.native == nullptr || !GetClientRect(static_cast<HWND>(window.native), &client)) {
        return false;
    }
    rect = ClientRect{client.left, client.top, client.right, client.bottom};
    return true;
}

// The pacer works out when the caller may go on, the thread sleeps until then, and only after that
// does the picture go to DXGI. Time spent drawing counts towards the wait, because the pacer is
// given the present moment and answers with a point in time, not a duration.
GpuStatus Direct3d11GraphicsApi::present(const SwapChainRef& swapChain,
                                         std::uint32_t syncInterval) {
    SwapChainObject* chain = swapChainOf(swapChain);
    if (chain == nullptr) {
        return gpuInvalidArgument;
    }
    // The layer's model of the presentation queue holds the caller where the driver does not
    // (Wine); where it does, the driver's own queue holds the caller first.
    const PresentPacer::Presentation paced =
        chain->pacer.present(PresentPacer::Clock::now(), syncInterval, chain->currentRefreshRate());
    // Returns at once when that time has already passed, so a late frame is not delayed further.
    std::this_thread::sleep_until(paced.callerResumes);
    // An interval of 0 presents without waiting for the vertical blank; 1 to 4 wait for that many.
    // DXGI rejects larger values, and that error is returned below.
    const HRESULT result = chain->com->Present(syncInterval, 0);
    // DXGI_STATUS_OCCLUDED is a success code meaning that the window's content cannot be seen. It
    // gets a status of its own, so callers can tell it from gpuOk and from a real failure; other
    // results pass through unchanged.
    return result == DXGI_STATUS_OCCLUDED ? gpuOccluded : static_cast<GpuStatus>(result);
}

GpuStatus Direct3d11GraphicsApi::createRenderTargetView(const DeviceRef& device,
                                                        const TextureRef& backBuffer,
                                                        RenderTargetRef& renderTarget) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    ID3D11Resource* buffer = interfaceOf<ID3D11Resource>(backBuffer);
    if (madeBy == nullptr || buffer == nullptr) {
        return gpuInvalidArgument;
    }
    ComPtr<ID3D11RenderTargetView> view;
    // The null description makes a view of the first mip level in the texture's own format. The
    // view holds a reference to the texture, so the caller may drop backBuffer afterwards.
    const HRESULT result = madeBy->CreateRenderTargetView(buffer, nullptr, view.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    renderTarget = makeRef<RenderTargetKind>(std::move(view));
    return gpuOk;
}

GpuStatus Direct3d11GraphicsApi::createBuffer(const DeviceRef& device,
                                              const BufferDescription& description,
                                              std::span<const std::byte> initialData,
                                              BufferRef& buffer) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    // Initial data is optional, but if given it must fill the buffer, because CreateBuffer reads
    // byteWidth bytes whatever the span's length. For a width of 64, a span of 48 bytes is
    // refused, while one of 80 is accepted and its first 64 bytes are used.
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
    // Only the pointer is set; the two pitch members have meaning for textures alone.
    D3D11_SUBRESOURCE_DATA data{};
    data.pSysMem = initialData.data();
    ComPtr<ID3D11Buffer> made;
    // No data has to be passed as a null structure, not as a structure with a null pointer in it.
    // The contents are then undefined until something writes them.
    const HRESULT result = madeBy->CreateBuffer(
        &bufferDescription, initialData.empty() ? nullptr : &data, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    buffer = makeRef<BufferKind>(std::move(made));
    return gpuOk;
}

GpuStatus Direct3d11GraphicsApi::createBlendState(const DeviceRef& device,
                                                  const BlendDescription& description,
                                                  BlendStateRef& blendState) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    if (madeBy == nullptr) {
        return gpuInvalidArgument;
    }
    D3D11_BLEND_DESC blend{};
    blend.AlphaToCoverageEnable = description.alphaToCoverage ? TRUE : FALSE;
    // While this is FALSE, Direct3D applies RenderTarget[0], the one entry filled in below, to all
    // targets.
    blend.IndependentBlendEnable = description.independentBlend ? TRUE : FALSE;
    // The one render target this layer draws into.
    D3D11_RENDER_TARGET_BLEND_DESC& target = blend.RenderTarget[0];
    target.BlendEnable = description.blendEnable ? TRUE : FALSE;
    target.SrcBlend = d3dBlend(description.sourceBlend);
    target.DestBlend = d3dBlend(description.destinationBlend);
    target.BlendOp = d3dBlendOperation(description.blendOperation);
    target.SrcBlendAlpha = d3dBlend(description.sourceBlendAlpha);
    target.DestBlendAlpha = d3dBlend(description.destinationBlendAlpha);
    target.BlendOpAlpha = d3dBlendOperation(description.blendOperationAlpha);
    // Passed on as it is, so the caller's mask must already use Direct3D's bits: red 1, green 2,
    // blue 4 and alpha 8, which makes 15 for all channels.
    target.RenderTargetWriteMask = description.writeMask;
    ComPtr<ID3D11BlendState> made;
    const HRESULT result = madeBy->CreateBlendState(&blend, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    blendState = makeRef<BlendStateKind>(std::move(made));
    return gpuOk;
}

// Makes the texture without initial data, so its contents are undefined until written. mapDiscard
// is the way to fill it here, and that needs a dynamic usage together with cpuWrite.
GpuStatus Direct3d11GraphicsApi::createTexture(const DeviceRef& device,
                                               const TextureDescription& description,
                                               TextureRef& texture) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    if (madeBy == nullptr) {
        return gpuInvalidArgument;
    }
    const UINT bind = description.bindShaderResource ? UINT{D3D11_BIND_SHADER_RESOURCE} : 0u;
    const UINT cpu = description.cpuWrite ? UINT{D3D11_CPU_ACCESS_WRITE} : 0u;
    HRESULT result = S_OK;
    // Both dimensions are held as a resource: views and mapping take either.
    ComPtr<ID3D11Resource> made;
    // Any dimension other than oneD is made as a 2D texture. The 1D branch ignores the height and
    // the sampling values, for which its structure has no members.
    if (description.dimension == TextureDimension::oneD) {
        D3D11_TEXTURE1D_DESC oneD{};
        oneD.Width = description.width;
        // A level count of 0 asks Direct3D for the full chain down to a single texel; 1 means no
        // smaller levels.
        oneD.MipLevels = description.mipLevels;
        oneD.ArraySize = description.arraySize;
        oneD.Format = dxgiFormat(description.format);
        oneD.Usage = d3dUsage(description.usage);
        oneD.BindFlags = bind;
        oneD.CPUAccessFlags = cpu;
        ComPtr<ID3D11Texture1D> madeOneD;
        result = madeBy->CreateTexture1D(&oneD, nullptr, madeOneD.GetAddressOf());
        // Moving hands over the one reference without counting it twice. After a failed creation
        // the moved pointer is null, and the test below returns before it is used.
        made = std::move(madeOneD);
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
        ComPtr<ID3D11Texture2D> madeTwoD;
        result = madeBy->CreateTexture2D(&twoD, nullptr, madeTwoD.GetAddressOf());
        made = std::move(madeTwoD);
    }
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    texture = makeRef<TextureKind>(std::move(made));
    return gpuOk;
}

GpuStatus
Direct3d11GraphicsApi::createShaderResourceView(const DeviceRef& device, const TextureRef& texture,
                                                const ShaderResourceViewDescription& description,
                                                ShaderResourceViewRef& view) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    ID3D11Resource* resource = interfaceOf<ID3D11Resource>(texture);
    if (madeBy == nullptr || resource == nullptr) {
        return gpuInvalidArgument;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDescription{};
    viewDescription.Format = dxgiFormat(description.format);
    // ViewDimension decides which member of the union Direct3D reads, so each branch must set the
    // matching pair. The dimension comes from the caller and is not compared with the texture
    // here; a mismatch comes back as an error from CreateShaderResourceView.
    if (description.dimension == TextureDimension::oneD) {
        viewDescription.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE1D;
        viewDescription.Texture1D.MostDetailedMip = description.mostDetailedMip;
        // A count of 0xFFFFFFFF (-1) takes in all levels from mostDetailedMip down. With 5 levels
        // and mostDetailedMip 2, the view covers levels 2, 3 and 4.
        viewDescription.Texture1D.MipLevels = description.mipLevels;
    } else {
        viewDescription.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        viewDescription.Texture2D.MostDetailedMip = description.mostDetailedMip;
        viewDescription.Texture2D.MipLevels = description.mipLevels;
    }
    ComPtr<ID3D11ShaderResourceView> made;
    const HRESULT result =
        madeBy->CreateShaderResourceView(resource, &viewDescription, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    view = makeRef<ShaderResourceViewKind>(std::move(made));
    return gpuOk;
}

GpuStatus Direct3d11GraphicsApi::createSamplerState(const DeviceRef& device,
                                                    const SamplerDescription& description,
                                                    SamplerStateRef& sampler) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    if (madeBy == nullptr) {
        return gpuInvalidArgument;
    }
    D3D11_SAMPLER_DESC samplerDescription{};
    samplerDescription.Filter = d3dFilter(description.filter);
    samplerDescription.AddressU = d3dAddressMode(description.addressU);
    samplerDescription.AddressV = d3dAddressMode(description.addressV);
    samplerDescription.AddressW = d3dAddressMode(description.addressW);
    samplerDescription.MipLODBias = description.mipLodBias;
    // Has an effect with the anisotropic filters alone, just as the comparison function matters
    // only to comparison filters.
    samplerDescription.MaxAnisotropy = description.maxAnisotropy;
    samplerDescription.ComparisonFunc = d3dComparison(description.comparison);
    // The border colour is what an address mode of "border" returns outside the texture; other
    // modes ignore it.
    for (int channel = 0; channel < 4; ++channel) {
        samplerDescription.BorderColor[channel] = description.borderColour[channel];
    }
    // The two limits count from the view's most detailed mip, so 0 for both keeps sampling on that
    // level.
    samplerDescription.MinLOD = description.minLod;
    samplerDescription.MaxLOD = description.maxLod;
    ComPtr<ID3D11SamplerState> made;
    const HRESULT result = madeBy->CreateSamplerState(&samplerDescription, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    sampler = makeRef<SamplerStateKind>(std::move(made));
    return gpuOk;
}

// Opens the texture's first subresource for writing. After gpuOk the caller writes through mapping
// and then calls unmap, which must happen before a draw reads the texture. On failure mapping is
// left as it was and there is nothing to unmap.
GpuStatus Direct3d11GraphicsApi::mapDiscard(const ContextRef& context, const TextureRef& texture,
                                            MappedTexture& mapping) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    ID3D11Resource* resource = interfaceOf<ID3D11Resource>(texture);
    if (on == nullptr || resource == nullptr) {
        return gpuInvalidArgument;
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Discarding gives the caller fresh memory while the GPU may still be reading the old
    // contents, so there is no wait for it. The price is that the old texels are gone: the caller
    // has to write the whole picture, not just the changed part.
    const HRESULT result = on->Map(resource, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    mapping.data = static_cast<std::byte*>(mapped.pData);
    // Rows may be padded, so row y starts at data + y * rowPitch and not at y times the packed
    // width. A row of 100 texels of 4 bytes holds 400 bytes, yet the pitch may be 512.
    mapping.rowPitch = mapped.RowPitch;
    return gpuOk;
}

// Ends what mapDiscard began; the pointer in the caller's mapping must not be used after this.
void Direct3d11GraphicsApi::unmap(const ContextRef& context, const TextureRef& texture) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    ID3D11Resource* resource = interfaceOf<ID3D11Resource>(texture);
    if (on != nullptr && resource != nullptr) {
        on->Unmap(resource, 0);
    }
}

// Reads the file, compiles it in memory and gives back the bytecode. An unreadable file and a
// failed compilation share the status gpuCompileFailed, and firstError tells them apart. On
// success firstError is not touched, so it may still hold an earlier text.
GpuStatus Direct3d11GraphicsApi::compileShaderFromFile(const std::filesystem::path& file,
                                                       std::span<const ShaderMacro> macros,
                                                       std::string_view entryPoint,
                                                       std::string_view profile,
                                                       ShaderCodeRef& code,
                                                       std::string& firstError) {
    // u8string gives UTF-8 whatever the system's code page, where string() on Windows would
    // convert to that code page. The characters are copied one by one because char8_t strings do
    // not convert to std::string. Without the directory, messages name just the file.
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
        // These pointers are borrowed from the caller's macros, which have to stay unchanged until
        // the compiler returns.
        definitions.push_back({macro.name.c_str(), macro.definition.c_str()});
    }
    // The compiler finds the end of the list by this null pair; without it, it would read past the
    // vector.
    definitions.push_back({nullptr, nullptr});
    // A string_view need not end in a zero, which the compiler expects, so both views are copied
    // into strings.
    const std::string entry(entryPoint);
    const std::string target(profile);
    // The compiler may hand back code and messages on failure too; both are dropped with these.
    ComPtr<ID3DBlob> compiled;
    ComPtr<ID3DBlob> messages;
    // No include handler: the file is self-contained.
    const HRESULT result = D3DCompile(source.data(), source.size(), fileName.c_str(),
                                      definitions.data(), nullptr, entry.c_str(), target.c_str(), 0,
                                      0, compiled.GetAddressOf(), messages.GetAddressOf());
    if (FAILED(result) || compiled == nullptr) {
        std::string text;
        // A failure may come without messages. The text then stays empty, and firstCompilerMessage
        // still gets the file name and entry point to work with.
        if (messages != nullptr) {
            text.assign(static_cast<const char*>(messages->GetBufferPointer()),
                        messages->GetBufferSize());
        }
        firstError = firstCompilerMessage(text, fileName, entry);
        return gpuCompileFailed;
    }
    code = makeRef<ShaderCodeKind>(std::move(compiled));
    return gpuOk;
}

// The span points into the blob and copies nothing, so it is valid only while the code object
// lives. An empty ref gives an empty span, which the shader and layout methods below refuse with
// gpuInvalidArgument.
std::span<const std::byte> Direct3d11GraphicsApi::shaderCode(const ShaderCodeRef& code) {
    ID3DBlob* blob = interfaceOf<ID3DBlob>(code);
    if (blob == nullptr) {
        return {};
    }
    return {static_cast<const std::byte*>(blob->GetBufferPointer()), blob->GetBufferSize()};
}

// Expects bytecode compiled for a vertex shader profile, such as the span from shaderCode; other
// bytecode makes the Direct3D call fail. The same bytes are needed again in createInputLayout, so
// the code should outlive this call until the layout exists.
GpuStatus Direct3d11GraphicsApi::createVertexShader(const DeviceRef& device,
                                                    std::span<const std::byte> code,
                                                    VertexShaderRef& shader) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    if (madeBy == nullptr || code.empty()) {
        return gpuInvalidArgument;
    }
    ComPtr<ID3D11VertexShader> made;
    const HRESULT result =
        madeBy->CreateVertexShader(code.data(), code.size(), nullptr, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    shader = makeRef<VertexShaderKind>(std::move(made));
    return gpuOk;
}

// As for vertex shaders, but with bytecode of a pixel shader profile. No later call here needs
// that code, so it may be released once the shader is made.
GpuStatus Direct3d11GraphicsApi::createPixelShader(const DeviceRef& device,
                                                   std::span<const std::byte> code,
                                                   PixelShaderRef& shader) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    if (madeBy == nullptr || code.empty()) {
        return gpuInvalidArgument;
    }
    ComPtr<ID3D11PixelShader> made;
    const HRESULT result =
        madeBy->CreatePixelShader(code.data(), code.size(), nullptr, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    shader = makeRef<PixelShaderKind>(std::move(made));
    return gpuOk;
}

// The vertex shader's code is needed because Direct3D checks the elements against the inputs that
// the shader declares. The finished layout therefore also fits other vertex shaders with the same
// input signature.
GpuStatus Direct3d11GraphicsApi::createInputLayout(const DeviceRef& device,
                                                   std::span<const VertexElement> elements,
                                                   std::span<const std::byte> vertexShaderCode,
                                                   InputLayoutRef& layout) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    if (madeBy == nullptr || vertexShaderCode.empty()) {
        return gpuInvalidArgument;
    }
    // The semantic names as the zero-terminated strings Direct3D reads.
    std::vector<std::string> names;
    names.reserve(elements.size());
    // All names are stored before the loop below takes a pointer to any of them. Adding one later
    // could move the strings, and short ones keep their characters inside the string object, so
    // earlier pointers would dangle.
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
        // The layer's own marker becomes Direct3D's, which places the element right after the
        // previous one in the same slot. A float3 at offset 0 followed by an appended float2 puts
        // the latter at byte 12, and a further appended element at byte 20.
        entry.AlignedByteOffset = element.alignedByteOffset == appendAlignedElement
                                      ? D3D11_APPEND_ALIGNED_ELEMENT
                                      : element.alignedByteOffset;
        entry.InputSlotClass = d3dInputClassification(element.classification);
        // Direct3D requires 0 here for per-vertex data. For per-instance data it is the number of
        // instances drawn before the element moves on by one.
        entry.InstanceDataStepRate = element.instanceStepRate;
        described.push_back(entry);
    }
    ComPtr<ID3D11InputLayout> made;
    const HRESULT result = madeBy->CreateInputLayout(
        described.data(), static_cast<UINT>(described.size()), vertexShaderCode.data(),
        vertexShaderCode.size(), made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    layout = makeRef<InputLayoutKind>(std::move(made));
    return gpuOk;
}

void Direct3d11GraphicsApi::setRenderTarget(const ContextRef& context,
                                            const RenderTargetRef& renderTarget) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        ID3D11RenderTargetView* view = interfaceOf<ID3D11RenderTargetView>(renderTarget);
        // One colour target at most and no depth-stencil view; whatever was bound before is
        // replaced entirely.
        on->OMSetRenderTargets(view != nullptr ? 1 : 0, view != nullptr ? &view : nullptr, nullptr);
    }
}

void Direct3d11GraphicsApi::setViewport(const ContextRef& context, const Viewport& viewport) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        const D3D11_VIEWPORT port{viewport.topLeftX, viewport.topLeftY, viewport.width,
                                  viewport.height,   viewport.minDepth, viewport.maxDepth};
        // Setting one viewport disables any others. Binding a render target does not adjust it, so
        // a target of another size needs a new call.
        on->RSSetViewports(1, &port);
    }
}

void Direct3d11GraphicsApi::setBlendState(const ContextRef& context,
                                          const BlendStateRef& blendState,
                                          const std::array<float, 4>& blendFactor,
                                          std::uint32_t sampleMask) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        // The factor reaches the result only through blends that name it. In the mask, bit n lets
        // sample n be written: 0xFFFFFFFF writes all, 0x1 just the first.
        on->OMSetBlendState(interfaceOf<ID3D11BlendState>(blendState), blendFactor.data(),
                            sampleMask);
    }
}

void Direct3d11GraphicsApi::setPixelShaderResource(const ContextRef& context, std::uint32_t slot,
                                                   const ShaderResourceViewRef& view) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    // An index past the last slot is ignored and the existing bindings stay as they were.
    if (on != nullptr && slot < D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT) {
        ID3D11ShaderResourceView* bound = interfaceOf<ID3D11ShaderResourceView>(view);
        on->PSSetShaderResources(slot, 1, &bound);
    }
}

void Direct3d11GraphicsApi::setPixelShaderSampler(const ContextRef& context, std::uint32_t slot,
                                                  const SamplerStateRef& sampler) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    if (on != nullptr && slot < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT) {
        ID3D11SamplerState* bound = interfaceOf<ID3D11SamplerState>(sampler);
        // A null entry does not leave the slot without a sampler; Direct3D then samples with its
        // default state.
        on->PSSetSamplers(slot, 1, &bound);
    }
}

void Direct3d11GraphicsApi::setVertexShader(const ContextRef& context,
                                            const VertexShaderRef& shader) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        on->VSSetShader(interfaceOf<ID3D11VertexShader>(shader), nullptr, 0);
    }
}

void Direct3d11GraphicsApi::setPixelShader(const ContextRef& context,
                                           const PixelShaderRef& shader) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        on->PSSetShader(interfaceOf<ID3D11PixelShader>(shader), nullptr, 0);
    }
}

void Direct3d11GraphicsApi::setInputLayout(const ContextRef& context,
                                           const InputLayoutRef& layout) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        // The layout must match the vertex shader bound at the time of the draw, so the two are
        // best changed together.
        on->IASetInputLayout(interfaceOf<ID3D11InputLayout>(layout));
    }
}

void Direct3d11GraphicsApi::setVertexBuffer(const ContextRef& context, std::uint32_t slot,
                                            const BufferRef& buffer, std::uint32_t stride,
                                            std::uint32_t offset) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    if (on != nullptr && slot < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT) {
        ID3D11Buffer* bound = interfaceOf<ID3D11Buffer>(buffer);
        const UINT strides[] = {stride};
        const UINT offsets[] = {offset};
        // Stride and offset are passed along even when bound is null; they have no effect then.
        on->IASetVertexBuffers(slot, 1, &bound, strides, offsets);
    }
}

void Direct3d11GraphicsApi::setPrimitiveTopology(const ContextRef& context,
                                                 PrimitiveTopology topology) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        on->IASetPrimitiveTopology(d3dTopology(topology));
    }
}

void Direct3d11GraphicsApi::clearRenderTarget(const ContextRef& context,
                                              const RenderTargetRef& renderTarget,
                                              const std::array<float, 4>& colour) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    ID3D11RenderTargetView* view = interfaceOf<ID3D11RenderTargetView>(renderTarget);
    // Unlike the setters, this does nothing for an empty view, since there is no slot to unbind.
    if (on != nullptr && view != nullptr) {
        on->ClearRenderTargetView(view, colour.data());
    }
}

void Direct3d11GraphicsApi::draw(const ContextRef& context, std::uint32_t vertexCount,
                                 std::uint32_t startVertex) {
    if (ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context)) {
        // Reads vertices startVertex to startVertex + vertexCount - 1, so a start of 6 and a count
        // of 3 draw one list triangle from vertices 6, 7 and 8.
        on->Draw(vertexCount, startVertex);
    }
}

} // namespace tinkerloom::platform
