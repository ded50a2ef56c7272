// With the instruction rate at MAX the instruction rate is the main loop's iteration rate.
// This starts the real program (Qt window backend, real presentation) on a small program
// with cpuHz 0, and then compares the main loop's iterations per second (runLoopIteration,
// the body of runMainLoop) with a bare loop of one clock reading and one processor yield,
// in the same process and on the same processor binding; and the main loop on a program of
// which a quarter of the instructions draw 8 x 15 lores sprites with the main loop on one
// that only computes. The loops alternate in short slices, so that whatever else the machine
// is doing weighs on all of them alike. (main_loop_windows.cpp makes the same measurement of
// tinkerloom.exe on Windows.)
#include "app/desktop_program.hpp"
#include "bench/app/main_loop_measure.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace tinkerloom;

// frameHz as the program starts (60), or 1 to see the loop without the cost of presenting. The
// counting program never draws, so after its first frame the window shows what it should and
// further frames are not drawn again; present_ms says what the presenter spends on a frame
// that changed, whole_image_catch_up_ms what bringing the frame image up to date before it
// costs at most, and the frame_interval figures how evenly frames come when each is drawn anew. The
// drawing program changes every frame, so at 60 frames per second its loop pays for 60
// presentations a second as well as for its drawing.
void BM_MainLoopAtMaxAgainstBareLoop(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("DISPLAY is not set: run under Xvfb");
        return;
    }
    const auto frameHz = static_cast<std::uint32_t>(state.range(0));
    const std::string program = bench::writeBenchProgram();
    bench::MainLoopFigures figures;
    bool measured = false;
    for (auto _ : state) {
        DesktopProgramHooks hooks;
        hooks.beforeMainLoop = [&](Application& app) {
            figures = bench::measureMainLoop(app, frameHz);
            measured = true;
            app.windows->postQuitMessage(0);
        };
        std::string name = "tinkerloom";
        char* arguments[] = {name.data(), const_cast<char*>(program.c_str()), nullptr};
        if (runDesktopProgram(2, arguments, hooks) != 0) {
            state.SkipWithError("the program did not start");
        }
    }
    std::filesystem::remove(program);
    if (!measured) {
        return;
    }
    state.counters["bare_loop_per_second"] = figures.bareLoopPerSecond;
    state.counters["main_loop_per_second"] = figures.mainLoopPerSecond;
    state.counters["main_loop_to_bare_loop"] = figures.mainLoopToBareLoop;
    state.counters["drawing_loop_per_second"] = figures.drawingLoopPerSecond;
    state.counters["drawing_loop_to_main_loop"] = figures.drawingLoopToMainLoop;
    state.counters["message_delay_mean_us"] = figures.messageDelayMeanMicroseconds;
    state.counters["message_delay_max_us"] = figures.messageDelayMaxMicroseconds;
    state.counters["present_ms"] = figures.presentMilliseconds;
    state.counters["unchanged_present_ms"] = figures.unchangedPresentMilliseconds;
    state.counters["whole_image_catch_up_ms"] = figures.wholeImageCatchUpMilliseconds;
    state.counters["frame_interval_mean_ms"] = figures.frameIntervalMeanMilliseconds;
    state.counters["frame_interval_p99_ms"] = figures.frameIntervalP99Milliseconds;
    state.counters["frame_interval_max_ms"] = figures.frameIntervalMaxMilliseconds;
    state.counters["frames_per_second"] = figures.framesPerSecond;
}

BENCHMARK(BM_MainLoopAtMaxAgainstBareLoop)
    ->ArgName("frameHz")
    ->Arg(60)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
