// The main-loop measurement of main_loop_bench.cpp for tinkerloom.exe on Windows, where Google
// Benchmark is not built: a console program that starts the real program (Win32 window,
// Direct3D 11) on a counting program, measures from inside its main loop at frame rates 60 and
// 1, and prints one line per figure. Under Wine every window message costs a round trip to
// wineserver, so its figures say nothing about Windows.
#include "app/desktop_program.hpp"
#include "bench/app/main_loop_measure.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

int main() {
    using namespace tinkerloom;
    const std::string program = bench::writeBenchProgram();
    int status = 0;
    for (const std::uint32_t frameHz : {60u, 1u}) {
        bench::MainLoopFigures figures;
        bool measured = false;
        DesktopProgramHooks hooks;
        hooks.beforeMainLoop = [&](Application& app) {
            figures = bench::measureMainLoop(app, frameHz);
            measured = true;
            app.windows->postQuitMessage(0);
        };
        if (runDesktopProgram("tinkerloom_main_loop_windows", program, hooks) != 0 || !measured) {
            std::fprintf(stderr, "frameHz %u: the program did not start\n", frameHz);
            status = 1;
            continue;
        }
        std::printf("frameHz %u\n", frameHz);
        std::printf("  bare_loop_per_second    %12.0f\n", figures.bareLoopPerSecond);
        std::printf("  main_loop_per_second    %12.0f\n", figures.mainLoopPerSecond);
        std::printf("  main_loop_to_bare_loop  %12.4f\n", figures.mainLoopToBareLoop);
        std::printf("  drawing_loop_per_second %12.0f\n", figures.drawingLoopPerSecond);
        std::printf("  drawing_loop_to_main    %12.4f\n", figures.drawingLoopToMainLoop);
        std::printf("  message_delay_mean_us   %12.1f\n", figures.messageDelayMeanMicroseconds);
        std::printf("  message_delay_max_us    %12.1f\n", figures.messageDelayMaxMicroseconds);
        std::printf("  present_ms              %12.3f\n", figures.presentMilliseconds);
        std::printf("  unchanged_present_ms    %12.3f\n", figures.unchangedPresentMilliseconds);
        std::printf("  whole_image_catch_up_ms %12.4f\n", figures.wholeImageCatchUpMilliseconds);
        std::printf("  frame_interval_mean_ms  %12.3f\n", figures.frameIntervalMeanMilliseconds);
        std::printf("  frame_interval_p99_ms   %12.3f\n", figures.frameIntervalP99Milliseconds);
        std::printf("  frame_interval_max_ms   %12.3f\n", figures.frameIntervalMaxMilliseconds);
        std::printf("  frames_per_second       %12.2f\n", figures.framesPerSecond);
        std::fflush(stdout);
    }
    std::error_code ignored;
    std::filesystem::remove(program, ignored);
    return status;
}
