// With the instruction rate at MAX the instruction rate is the main loop's iteration rate.
// This starts the real program (Qt window backend, real presentation) on a small program
// with cpuHz 0, and then compares the main loop's iterations per second (runLoopIteration,
// the body of runMainLoop) with a bare loop of one clock reading and one processor yield,
// in the same process and on the same processor binding; and the main loop on a program of
// which a quarter of the instructions draw 8 x 15 lores sprites with the main loop on one
// that only computes. The loops alternate in short slices, so that whatever else the machine
// is doing weighs on all of them alike.
#include "app/desktop_program.hpp"
#include "app/pacing.hpp"
#include "app/run_loop.hpp"
#include "core/machine.hpp"
#include "display/frame_image.hpp"
#include "display/presenter.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/sleep.hpp"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tinkerloom;

constexpr int slicePairs = 24;
constexpr double sliceSeconds = 0.125;
constexpr int messageDelaySamples = 500;

double seconds(std::int64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(platform::clockTicksPerSecond());
}

std::int64_t ticks(double seconds) {
    return static_cast<std::int64_t>(seconds *
                                     static_cast<double>(platform::clockTicksPerSecond()));
}

// Iterations per second of the bare loop over one slice.
double bareLoopSlice() {
    const std::int64_t start = platform::readClockTicks();
    const std::int64_t end = start + ticks(sliceSeconds);
    std::uint64_t iterations = 0;
    std::int64_t now = start;
    while (now < end) {
        now = platform::readClockTicks();
        platform::yieldProcessor();
        ++iterations;
    }
    return static_cast<double>(iterations) / seconds(now - start);
}

// Iterations per second of the main loop over one slice. The clock is looked at only every
// 256 iterations, so the slice's own bookkeeping costs next to nothing.
double mainLoopSlice(Application& app) {
    const std::int64_t start = platform::readClockTicks();
    const std::int64_t end = start + ticks(sliceSeconds);
    std::uint64_t iterations = 0;
    std::int64_t now = start;
    while (now < end) {
        for (int batch = 0; batch < 256; ++batch) {
            runLoopIteration(app);
        }
        iterations += 256;
        now = platform::readClockTicks();
    }
    return static_cast<double>(iterations) / seconds(now - start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct MessageDelays {
    double meanMicroseconds = 0;
    double maximumMicroseconds = 0;
};

// How long a key event given to the client surface waits until peekMessage hands it out.
MessageDelays measureMessageDelays(Application& app) {
    auto* surface = static_cast<QWindow*>(app.windows->clientSurface(app.mainWindow).native);
    MessageDelays delays;
    double total = 0;
    for (int sample = 0; sample < messageDelaySamples; ++sample) {
        // Spread the posts over the pump interval.
        const std::int64_t pause = platform::readClockTicks() + ticks(0.0001 * (sample % 9));
        platform::Message drained;
        while (platform::readClockTicks() < pause) {
            app.windows->peekMessage(drained);
        }
        QCoreApplication::postEvent(surface,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier));
        const std::int64_t posted = platform::readClockTicks();
        platform::Message message;
        while (!(app.windows->peekMessage(message) &&
                 message.kind == platform::MessageKind::keyDown)) {
            platform::yieldProcessor();
        }
        const double delay = seconds(platform::readClockTicks() - posted) * 1e6;
        total += delay;
        delays.maximumMicroseconds = std::max(delays.maximumMicroseconds, delay);
    }
    delays.meanMicroseconds = total / messageDelaySamples;
    return delays;
}

// Milliseconds one presentation takes: of a frame whose image changed (a texel differs each
// time), and of one that would show what the window shows already (not drawn again).
double measurePresentation(Application& app, bool changeEachFrame) {
    constexpr int presentations = 60;
    const std::int64_t start = platform::readClockTicks();
    for (int frame = 0; frame < presentations; ++frame) {
        if (changeEachFrame) {
            putImagePixel(*app.machine->frame, 0, 0, static_cast<std::uint8_t>(frame + 1));
        }
        app.machine->presenter->presentFrame(0);
    }
    return seconds(platform::readClockTicks() - start) * 1000.0 / presentations;
}

// Two programs in one image; a slice picks one by where it sets PC.
constexpr std::uint16_t countingEntry = 0x200;
constexpr std::uint16_t drawingEntry = 0x20A;

// At 0x200 a counting loop: V0 += 1, V1 += carry, jump back. At 0x20A: I = the sprite, then a
// loop of four instructions of which one draws an 8 x 15 lores sprite, 7 columns right and
// 3 rows down of the last one.
std::string writeProgram() {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("tinkerloom-bench-" + std::to_string(::getpid()) + ".ch8");
    std::vector<unsigned char> bytes = {
        0x70, 0x01, 0x30, 0x00, 0x12, 0x00, 0x71, 0x01, 0x12, 0x00, // counting
        0xA2, 0x20, 0x72, 0x07, 0x73, 0x03, 0xD2, 0x3F, 0x12, 0x0C, // drawing
    };
    bytes.resize(0x20);
    for (int row = 0; row < 15; ++row) { // the sprite at 0x220
        bytes.push_back(static_cast<unsigned char>(0xA5 ^ row));
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// frameHz as the program starts (60), or 1 to see the loop without the cost of presenting. The
// counting program never draws, so after its first frame the window shows what it should and
// further frames are not drawn again; present_ms says what a frame that changed costs. The
// drawing program changes every frame, so at 60 frames per second its loop pays for 60
// presentations a second as well as for its drawing.
void BM_MainLoopAtMaxAgainstBareLoop(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("DISPLAY is not set: run under Xvfb");
        return;
    }
    const auto frameHz = static_cast<std::uint32_t>(state.range(0));
    const std::string program = writeProgram();
    std::vector<double> bareRates;
    std::vector<double> loopRates;
    std::vector<double> ratios;
    std::vector<double> drawingRates;
    std::vector<double> drawingRatios;
    MessageDelays delays;
    double presentMilliseconds = 0;
    double unchangedPresentMilliseconds = 0;
    for (auto _ : state) {
        DesktopProgramHooks hooks;
        hooks.beforeMainLoop = [&](Application& app) {
            setCpuRate(*app.machine, 0);
            setFrameRate(*app.machine, frameHz);
            mainLoopSlice(app); // warm up: the first frames, the first messages
            app.machine->PC = drawingEntry;
            mainLoopSlice(app);
            for (int pair = 0; pair < slicePairs; ++pair) {
                bareRates.push_back(bareLoopSlice());
                app.machine->PC = countingEntry;
                loopRates.push_back(mainLoopSlice(app));
                ratios.push_back(loopRates.back() / bareRates.back());
                app.machine->PC = drawingEntry;
                drawingRates.push_back(mainLoopSlice(app));
                drawingRatios.push_back(drawingRates.back() / loopRates.back());
            }
            app.machine->PC = countingEntry;
            delays = measureMessageDelays(app);
            presentMilliseconds = measurePresentation(app, true);
            unchangedPresentMilliseconds = measurePresentation(app, false);
            app.windows->postQuitMessage(0);
        };
        std::string name = "tinkerloom";
        char* arguments[] = {name.data(), const_cast<char*>(program.c_str()), nullptr};
        if (runDesktopProgram(2, arguments, hooks) != 0) {
            state.SkipWithError("the program did not start");
        }
    }
    std::filesystem::remove(program);
    if (ratios.empty()) {
        return;
    }
    state.counters["bare_loop_per_second"] = median(bareRates);
    state.counters["main_loop_per_second"] = median(loopRates);
    state.counters["main_loop_to_bare_loop"] = median(ratios);
    state.counters["drawing_loop_per_second"] = median(drawingRates);
    state.counters["drawing_loop_to_main_loop"] = median(drawingRatios);
    state.counters["message_delay_mean_us"] = delays.meanMicroseconds;
    state.counters["message_delay_max_us"] = delays.maximumMicroseconds;
    state.counters["present_ms"] = presentMilliseconds;
    state.counters["unchanged_present_ms"] = unchangedPresentMilliseconds;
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
