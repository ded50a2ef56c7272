// With the instruction rate at MAX the instruction rate is the main loop's iteration rate.
// This runs the real program (Qt window backend, real presentation) on a small program with
// cpuHz 0 and compares its iterations per second with a bare loop of one clock reading and
// one processor yield, measured in the same process, on the same processor binding, just
// before and just after it.
#include "app/desktop_program.hpp"
#include "app/pacing.hpp"
#include "core/machine.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/sleep.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace tinkerloom;

constexpr double bareLoopSeconds = 1.5;
constexpr int programLoopMilliseconds = 3000;

double seconds(std::int64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(platform::clockTicksPerSecond());
}

// Iterations per second of the bare loop.
double measureBareLoop() {
    const std::int64_t start = platform::readClockTicks();
    const std::int64_t end =
        start + static_cast<std::int64_t>(bareLoopSeconds * platform::clockTicksPerSecond());
    std::uint64_t iterations = 0;
    std::int64_t now = start;
    while (now < end) {
        now = platform::readClockTicks();
        platform::yieldProcessor();
        ++iterations;
    }
    return static_cast<double>(iterations) / seconds(now - start);
}

struct MessageDelays {
    double meanMicroseconds = 0;
    double maximumMicroseconds = 0;
};

// How long a key event given to the client surface waits until peekMessage hands it out,
// with a loop that does nothing else: the cost of pumping Qt's events only now and then.
MessageDelays measureMessageDelays(Application& app, int samples) {
    auto* surface = static_cast<QWindow*>(app.windows->clientSurface(app.mainWindow).native);
    MessageDelays delays;
    double total = 0;
    for (int sample = 0; sample < samples; ++sample) {
        // Spread the posts over the pump interval.
        const std::int64_t pause =
            platform::readClockTicks() + platform::clockTicksPerSecond() * (sample % 7) / 7000;
        while (platform::readClockTicks() < pause) {
            platform::Message drained;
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
    delays.meanMicroseconds = total / samples;
    return delays;
}

// A counting loop: V0 += 1, V1 += carry, jump back.
std::string writeProgram() {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("tinkerloom-bench-" + std::to_string(::getpid()) + ".ch8");
    const unsigned char bytes[] = {0x70, 0x01, 0x30, 0x00, 0x12, 0x00, 0x71, 0x01, 0x12, 0x00};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return path.string();
}

void BM_MainLoopAtMaxAgainstBareLoop(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("DISPLAY is not set: run under Xvfb");
        return;
    }
    const std::string program = writeProgram();
    double bareBefore = 0;
    double bareAfter = 0;
    double loopRate = 0;
    std::uint64_t instructions = 0;
    MessageDelays delays;
    for (auto _ : state) {
        std::int64_t loopStart = 0;
        std::uint64_t iterationsAtStart = 0;
        DesktopProgramHooks hooks;
        hooks.beforeMainLoop = [&](Application& app) {
            bareBefore = measureBareLoop();
            setCpuRate(*app.machine, 0);
            QTimer::singleShot(programLoopMilliseconds,
                               [&app] { app.windows->postQuitMessage(0); });
            iterationsAtStart = app.loopIterations;
            loopStart = platform::readClockTicks();
        };
        hooks.afterMainLoop = [&](Application& app) {
            const std::int64_t loopEnd = platform::readClockTicks();
            loopRate = static_cast<double>(app.loopIterations - iterationsAtStart) /
                       seconds(loopEnd - loopStart);
            instructions = app.machine->V[0] + 256u * app.machine->V[1];
            bareAfter = measureBareLoop();
            delays = measureMessageDelays(app, 500);
        };
        std::string name = "tinkerloom";
        char* arguments[] = {name.data(), const_cast<char*>(program.c_str()), nullptr};
        if (runDesktopProgram(2, arguments, hooks) != 0) {
            state.SkipWithError("the program did not start");
        }
    }
    std::filesystem::remove(program);
    const double bare = (bareBefore + bareAfter) / 2;
    state.counters["bare_loop_per_second"] = bare;
    state.counters["main_loop_per_second"] = loopRate;
    state.counters["main_loop_to_bare_loop"] = bare > 0 ? loopRate / bare : 0;
    state.counters["counted_by_program_mod_65536"] = static_cast<double>(instructions);
    state.counters["message_delay_mean_us"] = delays.meanMicroseconds;
    state.counters["message_delay_max_us"] = delays.maximumMicroseconds;
}

BENCHMARK(BM_MainLoopAtMaxAgainstBareLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
