// The device, its immediate context and the swap chain, and the presentations on it.
#include "d3d11_formats.hpp"
#include "d3d11_objects.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"
#include "platform/gpu/present_pacing.hpp"

#include <windows.h>
#include <chrono>
#include <d3d11.h>
#include <dxgi.h>
#include <memory>
#include <thread>
#include <timeapi.h>
#include <utility>

namespace tinkerloom::platform {

using namespace d3d11;

namespace {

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

// The swap chain, the window it shows in, its buffers' format and the pacing of its
// presentations.
class SwapChainObject final : public D3dObject<IDXGISwapChain> {
public:
    SwapChainObject(ComPtr<IDXGISwapChain> chain, HWND shownIn, PixelFormat buffers)
        : D3dObject(std::move(chain)), window(shownIn), format(buffers) {}
    HWND window;
    PixelFormat format;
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

SwapChainObject& swapChainOf(const SwapChainRef& ref) {
    return dynamic_cast<SwapChainObject&>(*ref.get());
}

// DXGI would otherwise switch the window to full screen on Alt+Enter, behind the back of the
// program, which makes every swap chain windowed.
void keepAltEnterFromTheWindow(IDXGISwapChain& chain, HWND window) {
    ComPtr<IDXGIFactory> factory;
    const HRESULT found =
        chain.GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(factory.GetAddressOf()));
    if (found == S_OK && factory != nullptr) {
        factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
    }
}

} // namespace

Direct3d11GraphicsApi::~Direct3d11GraphicsApi() {
    if (timerPeriodSet_) {
        timeEndPeriod(1);
    }
}

void Direct3d11GraphicsApi::preciseSleeps() {
    if (!timerPeriodSet_) {
        timerPeriodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
}

bool Direct3d11GraphicsApi::owns(const GpuObject& object) const {
    return dynamic_cast<const D3dOwned*>(&object) != nullptr;
}

GpuStatus Direct3d11GraphicsApi::doCreateDeviceAndSwapChain(WindowHandle window,
                                                            const SwapChainDescription& description,
                                                            SwapChainRef& swapChain,
                                                            DeviceRef& device,
                                                            ContextRef& context) {
    const auto handle = static_cast<HWND>(window.native);
    if (!IsWindow(handle)) {
        return gpuNoWindow;
    }
    preciseSleeps();
    DXGI_SWAP_CHAIN_DESC chainDescription{};
    // Width and height 0: the buffers take the size of the client area.
    chainDescription.BufferDesc.Format = dxgiFormat(description.format);
    chainDescription.SampleDesc.Count = 1;
    chainDescription.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    chainDescription.BufferCount = description.bufferCount;
    chainDescription.OutputWindow = handle;
    chainDescription.Windowed = TRUE;
    chainDescription.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    chainDescription.Flags = 0;

    // Whatever a failed call made anyway is released with these.
    ComPtr<IDXGISwapChain> chain;
    ComPtr<ID3D11Device> madeDevice;
    ComPtr<ID3D11DeviceContext> madeContext;
    const HRESULT result = D3D11CreateDeviceAndSwapChain(
        nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
        &chainDescription, chain.GetAddressOf(), madeDevice.GetAddressOf(), nullptr,
        madeContext.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    keepAltEnterFromTheWindow(*chain.Get(), handle);
    swapChain = SwapChainRef(
        std::make_unique<SwapChainObject>(std::move(chain), handle, description.format));
    device = makeRef<DeviceKind>(std::move(madeDevice));
    context = makeRef<ContextKind>(std::move(madeContext));
    return gpuOk;
}

GpuStatus Direct3d11GraphicsApi::doGetBackBuffer(const SwapChainRef& swapChain,
                                                 TextureRef& backBuffer) {
    const SwapChainObject& chain = swapChainOf(swapChain);
    // Held as a resource, as every texture of this backend is.
    ComPtr<ID3D11Resource> buffer;
    const HRESULT result = chain.com->GetBuffer(0, __uuidof(ID3D11Texture2D),
                                                reinterpret_cast<void**>(buffer.GetAddressOf()));
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    // The swap chain handed out a two-dimensional texture, as it was asked.
    D3D11_TEXTURE2D_DESC size{};
    static_cast<ID3D11Texture2D*>(buffer.Get())->GetDesc(&size);
    backBuffer = makeTextureRef(
        std::move(buffer), {TextureDimension::twoD, size.Width, size.Height, chain.format}, true);
    return gpuOk;
}

bool Direct3d11GraphicsApi::doGetClientRect(WindowHandle window, ClientRect& rect) {
    RECT client;
    if (!GetClientRect(static_cast<HWND>(window.native), &client)) {
        return false;
    }
    rect = ClientRect{client.left, client.top, client.right, client.bottom};
    return true;
}

GpuStatus Direct3d11GraphicsApi::doPresent(const SwapChainRef& swapChain,
                                           std::uint32_t syncInterval) {
    SwapChainObject& chain = swapChainOf(swapChain);
    // The layer's model of the presentation queue holds the caller where the driver does not
    // (Wine); where it does, the driver's own queue holds the caller first.
    const PresentPacer::Presentation paced =
        chain.pacer.present(PresentPacer::Clock::now(), syncInterval, chain.currentRefreshRate());
    std::this_thread::sleep_until(paced.callerResumes);
    const HRESULT result = chain.com->Present(syncInterval, 0);
    return result == DXGI_STATUS_OCCLUDED ? gpuOccluded : static_cast<GpuStatus>(result);
}

} // namespace tinkerloom::platform
