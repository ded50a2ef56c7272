// Presentation on real OpenGL in a real 640 x 480 window (under Xvfb in the test setup):
//   - presentFrame(0) of a changed frame against a bare clear-and-swap on the same context, as
//     a ratio, and of an unchanged frame (compared and not drawn again);
//   - a clear, draw and swap with and without the copy of the window into t2's texture;
//   - releaseDeviceResources + createDeviceResources, which a dragged window border does at
//     every size change (shader compilation included);
//   - the compile step alone, in process and in its guarded child, to show what the guard costs;
//   - whether the driver itself keeps sync interval 1 (the layer's own pacing turned off).
#include "platform/gpu/opengl/opengl_graphics_api.hpp"
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"
#include "render/renderer.hpp"
#include "render/shader_file.hpp"
#include "render/shader_macros.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace tinkerloom {
namespace {

struct Stage {
    platform::OpenGlGraphicsApi api;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<Renderer> renderer;
};

Stage* stage = nullptr;

platform::WindowHandle handle() {
    return {stage->window.get()};
}

// A frame whose image changed since the last one (one texel differs each time).
void presentFrame(benchmark::State& state) {
    std::uint8_t value = 0;
    for (auto _ : state) {
        putImagePixel(stage->renderer->frame, 7, 7, ++value);
        stage->renderer->presentFrame(0);
    }
    state.SetItemsProcessed(state.iterations());
}

// A frame that would show what the window shows already: compared, not drawn again.
void presentUnchangedFrame(benchmark::State& state) {
    // A steady picture is drawn steadyPictureDraws times before it is skipped.
    for (std::uint32_t draw = 0; draw < steadyPictureDraws; ++draw) {
        stage->renderer->presentFrame(0);
    }
    for (auto _ : state) {
        stage->renderer->presentFrame(0);
    }
    state.SetItemsProcessed(state.iterations());
}

void bareClearAndSwap(benchmark::State& state) {
    Renderer& renderer = *stage->renderer;
    for (auto _ : state) {
        renderer.api.clearRenderTarget(renderer.context, renderer.renderTarget, clearColor);
        renderer.api.present(renderer.swapChain, 0);
    }
    state.SetItemsProcessed(state.iterations());
}

// The image transfer alone: a discarding map, the copy of 192 rows and the unmap that sends them.
void imageTransfer(benchmark::State& state) {
    Renderer& renderer = *stage->renderer;
    for (auto _ : state) {
        platform::MappedTexture mapping;
        if (renderer.api.mapDiscard(renderer.context, renderer.imageTexture, mapping) != 0) {
            state.SkipWithError("the image texture cannot be mapped");
            break;
        }
        for (std::size_t row = 0; row < imageHeight; ++row) {
            std::memcpy(mapping.data + row * mapping.rowPitch,
                        renderer.frame.image.data() + row * imageWidth, imageWidth * 4);
        }
        renderer.api.unmap(renderer.context, renderer.imageTexture);
    }
    state.SetItemsProcessed(state.iterations());
}

// A frame without the transfer: clear, draw the quad, swap.
void clearDrawAndSwap(benchmark::State& state) {
    Renderer& renderer = *stage->renderer;
    for (auto _ : state) {
        renderer.api.clearRenderTarget(renderer.context, renderer.renderTarget, clearColor);
        renderer.api.draw(renderer.context, 4, 0);
        renderer.api.present(renderer.swapChain, 0);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same with the copy of the drawn window into t2's texture, as every presentation makes:
// against ClearDrawAndSwap, what the copy costs.
void clearDrawCopyAndSwap(benchmark::State& state) {
    Renderer& renderer = *stage->renderer;
    if (!renderer.presentedCopies[0]) {
        state.SkipWithError("the window has no copies for t2");
        return;
    }
    for (auto _ : state) {
        renderer.api.clearRenderTarget(renderer.context, renderer.renderTarget, clearColor);
        renderer.api.draw(renderer.context, 4, 0);
        renderer.api.copyBackBuffer(renderer.context, renderer.backBuffer,
                                    renderer.presentedCopies[0]);
        renderer.api.present(renderer.swapChain, 0);
    }
    state.SetItemsProcessed(state.iterations());
}

// Device, context and swap chain alone, made and let go.
void deviceAndSwapChain(benchmark::State& state) {
    releaseDeviceResources(*stage->renderer);
    for (auto _ : state) {
        platform::SwapChainRef swapChain;
        platform::DeviceRef device;
        platform::ContextRef context;
        if (stage->renderer->api.createDeviceAndSwapChain(handle(), {}, swapChain, device,
                                                          context) != 0) {
            state.SkipWithError("no device");
            break;
        }
    }
    createDeviceResources(*stage->renderer, handle());
}

void recreateDeviceResources(benchmark::State& state) {
    for (auto _ : state) {
        releaseDeviceResources(*stage->renderer);
        if (createDeviceResources(*stage->renderer, handle()) != 0) {
            state.SkipWithError(stage->renderer->shaderError.c_str());
            break;
        }
    }
}

// What a resize costs the user before the picture is back: the re-creation and the first frame,
// whose draw makes the driver build its code for the new shaders.
void recreateAndPresent(benchmark::State& state) {
    for (auto _ : state) {
        releaseDeviceResources(*stage->renderer);
        if (createDeviceResources(*stage->renderer, handle()) != 0) {
            state.SkipWithError(stage->renderer->shaderError.c_str());
            break;
        }
        stage->renderer->presentFrame(0);
    }
}

void compileShaders(benchmark::State& state) {
    const bool bounded = state.range(0) != 0;
    const auto macros = shaderMacros({0, 0, 640, 480, 0, 0});
    const std::filesystem::path file = locateShaderFile().path;
    for (auto _ : state) {
        for (const auto& [entry, profile] :
             {std::pair{"vs_main", "vs_4_0"}, {"ps_main", "ps_4_0"}}) {
            const platform::ShaderCompileResult result =
                bounded ? platform::compileHlslFileBounded(file, macros, entry, profile,
                                                           std::chrono::seconds(2))
                        : platform::compileHlslFile(file, macros, entry, profile);
            if (!result.succeeded) {
                state.SkipWithError(result.firstError.c_str());
                return;
            }
        }
    }
    state.SetLabel(bounded ? "in a child process" : "in process");
}

// With the layer's pacing off, presentFrame(1) runs as fast as the driver lets it: near the
// refresh rate if the driver keeps the interval, far above it if it ignores it.
void driverOnlySyncIntervalOne(benchmark::State& state) {
    stage->api.setOwnPacing(false);
    for (auto _ : state) {
        stage->renderer->presentFrame(1);
    }
    stage->api.setOwnPacing(true);
    state.SetItemsProcessed(state.iterations());
    state.counters["refresh_rate_hz"] = stage->window->screen()->refreshRate();
}

void layerSyncIntervalOne(benchmark::State& state) {
    for (auto _ : state) {
        stage->renderer->presentFrame(1);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["refresh_rate_hz"] = stage->window->screen()->refreshRate();
}

BENCHMARK(bareClearAndSwap)->Name("BareClearAndSwap")->MinTime(1.0)->UseRealTime();
BENCHMARK(presentFrame)->Name("PresentFrame0")->MinTime(1.0)->UseRealTime();
BENCHMARK(presentUnchangedFrame)->Name("PresentFrame0Unchanged")->MinTime(1.0)->UseRealTime();
BENCHMARK(imageTransfer)->Name("ImageTransfer")->MinTime(1.0)->UseRealTime();
BENCHMARK(clearDrawAndSwap)->Name("ClearDrawAndSwap")->MinTime(1.0)->UseRealTime();
BENCHMARK(clearDrawCopyAndSwap)->Name("ClearDrawCopyAndSwap")->MinTime(1.0)->UseRealTime();
BENCHMARK(deviceAndSwapChain)
    ->Name("DeviceAndSwapChainOnly")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(recreateDeviceResources)
    ->Name("ReleaseAndCreateDeviceResources")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(recreateAndPresent)
    ->Name("ReleaseCreateAndFirstFrame")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(compileShaders)
    ->Name("CompileBothEntryPoints")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(driverOnlySyncIntervalOne)->Name("SyncInterval1DriverOnly")->MinTime(1.0)->UseRealTime();
BENCHMARK(layerSyncIntervalOne)->Name("SyncInterval1WithLayerPacing")->MinTime(1.0)->UseRealTime();

// Prints the ratios the figures are quoted as, after the usual console report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            seconds_[run.benchmark_name()] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const double present = find("PresentFrame0");
        const double bare = find("BareClearAndSwap");
        if (present > 0 && bare > 0) {
            std::printf("presentFrame(0): %.0f per second; bare clear-and-swap: %.0f per second; "
                        "ratio %.3f (1 = the image transfer costs nothing)\n",
                        1 / present, 1 / bare, bare / present);
            std::printf("image transfer, draw and palette lookup per frame: %.1f us, against "
                        "%.1f us for the clear and swap\n",
                        (present - bare) * 1e6, bare * 1e6);
        }
        const double transfer = find("ImageTransfer");
        const double drawn = find("ClearDrawAndSwap");
        if (transfer > 0 && bare > 0 && drawn > 0) {
            std::printf("image transfer alone: %.1f us = %.3f of a bare clear-and-swap; the draw "
                        "of the quad adds %.1f us\n",
                        transfer * 1e6, transfer / bare, (drawn - bare) * 1e6);
        }
        const double copied = find("ClearDrawCopyAndSwap");
        if (drawn > 0 && copied > 0) {
            std::printf("the copy of the %d x %d window into t2 adds %.1f us to a clear, draw "
                        "and swap: ratio %.3f\n",
                        stage->window->width(), stage->window->height(), (copied - drawn) * 1e6,
                        copied / drawn);
        }
        const double driverOnly = find("SyncInterval1DriverOnly");
        const double paced = find("SyncInterval1WithLayerPacing");
        if (driverOnly > 0 && paced > 0) {
            std::printf("sync interval 1: %.0f frames per second by the driver alone, %.1f with "
                        "the layer's pacing, at %.1f Hz\n",
                        1 / driverOnly, 1 / paced, stage->window->screen()->refreshRate());
        }
    }

private:
    // The time of the benchmark whose name begins with `name` and a slash or ends there.
    double find(const std::string& name) const {
        for (const auto& [runName, seconds] : seconds_) {
            if (runName == name || runName.starts_with(name + "/")) {
                return seconds;
            }
        }
        return 0.0;
    }
    std::map<std::string, double> seconds_;
};

} // namespace
} // namespace tinkerloom

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "render benchmarks: no display (DISPLAY is not set); start Xvfb\n");
        return 1;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication application(qtArgc, qtArgv);

    tinkerloom::Stage stage;
    stage.window = std::make_unique<QWindow>();
    stage.window->setSurfaceType(QSurface::OpenGLSurface);
    stage.window->setFormat(tinkerloom::platform::openGlSurfaceFormat());
    stage.window->resize(640, 480);
    stage.window->show();
    for (int wait = 0; wait < 500 && !stage.window->isExposed(); ++wait) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    stage.renderer = std::make_unique<tinkerloom::Renderer>(stage.api);
    tinkerloom::stage = &stage;
    if (const std::int32_t status =
            tinkerloom::createDeviceResources(*stage.renderer, {stage.window.get()});
        status != 0) {
        std::fprintf(stderr, "render benchmarks: no device objects (%d): %s\n", status,
                     stage.renderer->shaderError.c_str());
        return 1;
    }
    tinkerloom::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    tinkerloom::releaseDeviceResources(*stage.renderer);
    return 0;
}
