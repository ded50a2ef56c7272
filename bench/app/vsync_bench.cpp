// What Vsync and Mega Smooth cost the real program (Qt window backend, OpenGL presentation,
// under an X display): the instruction rate with Vsync off and on at 600 and at 40 000
// instructions per second, for a program that draws all the time; and the clears per second of
// a MEGA-CHIP program that clears as fast as it can with Mega Smooth, against half the
// screen's refresh rate. Vsync off and on alternate in short slices, so that whatever else
// the machine is doing weighs on both alike; each rate is the median of its slices, and the
// ratio the median of the pairs' ratios.
//
// A driver that keeps swap intervals paces the presentations itself; one that ignores them
// (Mesa's llvmpipe on a virtual X server) leaves it to the layer's model of the presentation
// queue. The clears are measured with the model on and, for comparison, off.
#include "app/desktop_program.hpp"
#include "app/main_window.hpp"
#include "app/run_loop.hpp"
#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "platform/gpu/opengl/opengl_graphics_api.hpp"
#include "platform/system/clock.hpp"
#include "tests/support/fill_program.hpp"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tinkerloom;

constexpr double sliceSeconds = 1.0;
constexpr int slicePairs = 9;
constexpr int clearSlices = 5;

double seconds(std::int64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(platform::clockTicksPerSecond());
}

// Instructions per second over one slice of the main loop; with `opcode` set, only the
// instructions with that opcode are counted.
double runSlice(Application& app, std::optional<std::uint16_t> opcode = std::nullopt) {
    Machine& machine = *app.machine;
    const std::int64_t start = platform::readClockTicks();
    const std::int64_t end =
        start + static_cast<std::int64_t>(sliceSeconds *
                                          static_cast<double>(platform::clockTicksPerSecond()));
    std::uint64_t counted = 0;
    std::int64_t now = start;
    while (now < end) {
        const std::int64_t lastInstruction = machine.lastCpuTick;
        runLoopIteration(app);
        if (machine.lastCpuTick != lastInstruction && (!opcode || machine.opcode == *opcode)) {
            ++counted;
        }
        now = platform::readClockTicks();
    }
    return static_cast<double>(counted) / seconds(now - start);
}

// The program on Linux draws with OpenGL.
platform::OpenGlGraphicsApi& openGlBackendOf(Application& app) {
    return dynamic_cast<platform::OpenGlGraphicsApi&>(*app.graphics);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

std::string writeProgram(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tinkerloom-vsync-bench-" + name + "-" + std::to_string(::getpid()) + ".ch8");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// support::fillProgram draws for ever, and its picture changes between any two frames, so
// every frame is drawn, with Vsync or without.

// Enters MEGA-CHIP mode and clears its screen as fast as it may.
const std::vector<std::uint8_t> clearingProgram = {
    0x00, 0x11, // mega mode on
    0x00, 0xE0, // clear
    0x12, 0x02, // again
};

void BM_VsyncAndMegaSmoothOnTheRealProgram(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("DISPLAY is not set: run under Xvfb");
        return;
    }
    const std::string drawing = writeProgram("drawing", support::fillProgram);
    const std::string clearing = writeProgram("clearing", clearingProgram);
    struct RatePair {
        std::uint32_t cpuHz;
        std::vector<double> off;
        std::vector<double> on;
        std::vector<double> ratios; // on to off, of each pair of slices
    };
    std::vector<RatePair> rates{{600, {}, {}, {}}, {40000, {}, {}, {}}};
    std::vector<double> modelledClears;
    std::vector<double> driverOnlyClears;
    double refreshRate = 0;
    for (auto _ : state) {
        DesktopProgramHooks hooks;
        hooks.beforeMainLoop = [&](Application& app) {
            refreshRate = QGuiApplication::primaryScreen()->refreshRate();
            runSlice(app); // the first frames and messages
            for (RatePair& rate : rates) {
                setCpuRate(*app.machine, rate.cpuHz);
                for (int pair = 0; pair < slicePairs; ++pair) {
                    app.machine->vsync = 0;
                    rate.off.push_back(runSlice(app));
                    app.machine->vsync = 1;
                    rate.on.push_back(runSlice(app));
                    rate.ratios.push_back(rate.off.back() > 0 ? rate.on.back() / rate.off.back()
                                                              : 0);
                }
            }
            app.machine->vsync = 0;
            loadProgramAndRun(app, clearing);
            runSlice(app); // past the queue's first three frames
            for (int slice = 0; slice < clearSlices; ++slice) {
                modelledClears.push_back(runSlice(app, 0x00E0));
            }
            openGlBackendOf(app).setOwnPacing(false);
            for (int slice = 0; slice < clearSlices; ++slice) {
                driverOnlyClears.push_back(runSlice(app, 0x00E0));
            }
            openGlBackendOf(app).setOwnPacing(true);
            app.windows->postQuitMessage(0);
        };
        std::string name = "tinkerloom";
        char* arguments[] = {name.data(), const_cast<char*>(drawing.c_str()), nullptr};
        if (runDesktopProgram(2, arguments, hooks) != 0) {
            state.SkipWithError("the program did not start");
        }
    }
    std::filesystem::remove(drawing);
    std::filesystem::remove(clearing);
    for (const RatePair& rate : rates) {
        const std::string at = "_at_" + std::to_string(rate.cpuHz);
        state.counters["instructions_per_second_vsync_off" + at] = median(rate.off);
        state.counters["instructions_per_second_vsync_on" + at] = median(rate.on);
        state.counters["vsync_on_to_off" + at] = median(rate.ratios);
    }
    const double clears = median(modelledClears);
    state.counters["refresh_rate_hz"] = refreshRate;
    state.counters["mega_smooth_clears_per_second"] = clears;
    state.counters["mega_smooth_clears_to_half_refresh"] =
        refreshRate > 0 ? clears / (refreshRate / 2) : 0;
    state.counters["mega_smooth_clears_per_second_driver_alone"] = median(driverOnlyClears);
}

BENCHMARK(BM_VsyncAndMegaSmoothOnTheRealProgram)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
