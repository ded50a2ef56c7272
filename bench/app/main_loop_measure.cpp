#include "bench/app/main_loop_measure.hpp"

#include "app/run_loop.hpp"
#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "display/frame_image.hpp"
#include "display/image_upkeep.hpp"
#include "display/presenter.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/sleep.hpp"
#include "platform/system/utf8_path.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define TINKERLOOM_PROCESS_ID _getpid
#else
#include <unistd.h>
#define TINKERLOOM_PROCESS_ID ::getpid
#endif

namespace tinkerloom::bench {

namespace {

constexpr int slicePairs = 24;
constexpr double sliceSeconds = 0.125;
constexpr int messageDelaySamples = 500;
constexpr double frameClockSeconds = 3.0;
constexpr std::uint16_t countingEntry = 0x200;
constexpr std::uint16_t drawingEntry = 0x20A;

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

// How long a key press given to the client surface waits until peekMessage hands it out.
void measureMessageDelays(Application& app, MainLoopFigures& figures) {
    double total = 0;
    for (int sample = 0; sample < messageDelaySamples; ++sample) {
        // Spread the posts over the pump interval.
        const std::int64_t pause = platform::readClockTicks() + ticks(0.0001 * (sample % 9));
        platform::Message drained;
        while (platform::readClockTicks() < pause) {
            app.windows->peekMessage(drained);
        }
        postKeyPress(app);
        const std::int64_t posted = platform::readClockTicks();
        platform::Message message;
        while (!(app.windows->peekMessage(message) &&
                 message.kind == platform::MessageKind::keyDown)) {
            platform::yieldProcessor();
        }
        const double delay = seconds(platform::readClockTicks() - posted) * 1e6;
        total += delay;
        figures.messageDelayMaxMicroseconds = std::max(figures.messageDelayMaxMicroseconds, delay);
        // Its key-up, where the backend makes one, is taken with the next sample's drain.
    }
    figures.messageDelayMeanMicroseconds = total / messageDelaySamples;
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

// Milliseconds one catch-up of the whole frame image takes (every square stale): the most that
// a changed frame costs the program before it reaches the presenter, as a frame of the drawing
// program does after some 1600 sprites.
double measureWholeImageCatchUp(Application& app) {
    constexpr int catchUps = 600;
    const std::int64_t start = platform::readClockTicks();
    for (int catchUp = 0; catchUp < catchUps; ++catchUp) {
        markWholeImageStale(*app.machine);
        updateFrameImage(*app.machine);
    }
    return seconds(platform::readClockTicks() - start) * 1000.0 / catchUps;
}

// Stands between the machine and the real presenter: changes a texel before each frame, so
// that every frame is drawn, and notes when each presentation began.
class TimedPresenter final : public Presenter {
public:
    TimedPresenter(Presenter& real, FrameImage& frame) : real_(real), frame_(frame) {}

    void presentFrame(std::uint8_t syncInterval) override {
        starts.push_back(platform::readClockTicks());
        putImagePixel(frame_, 0, 0, static_cast<std::uint8_t>(starts.size()));
        real_.presentFrame(syncInterval);
    }
    std::int32_t uploadPalette() override { return real_.uploadPalette(); }

    std::vector<std::int64_t> starts;

private:
    Presenter& real_;
    FrameImage& frame_;
};

void measureFrameClock(Application& app, MainLoopFigures& figures) {
    Presenter* real = app.machine->presenter;
    TimedPresenter timed(*real, *app.machine->frame);
    app.machine->presenter = &timed;
    const std::int64_t start = platform::readClockTicks();
    const std::int64_t end = start + ticks(frameClockSeconds);
    while (platform::readClockTicks() < end) {
        for (int batch = 0; batch < 64; ++batch) {
            runLoopIteration(app);
        }
    }
    app.machine->presenter = real;
    std::vector<double> intervals;
    for (std::size_t k = 1; k < timed.starts.size(); ++k) {
        intervals.push_back(seconds(timed.starts[k] - timed.starts[k - 1]) * 1000.0);
    }
    if (intervals.empty()) {
        return;
    }
    double total = 0;
    for (const double interval : intervals) {
        total += interval;
    }
    std::sort(intervals.begin(), intervals.end());
    figures.frameIntervalMeanMilliseconds = total / static_cast<double>(intervals.size());
    figures.frameIntervalP99Milliseconds = intervals[intervals.size() * 99 / 100];
    figures.frameIntervalMaxMilliseconds = intervals.back();
    figures.framesPerSecond = static_cast<double>(intervals.size()) / (total / 1000.0);
}

} // namespace

MainLoopFigures measureMainLoop(Application& app, std::uint32_t frameHz) {
    MainLoopFigures figures;
    setCpuRate(*app.machine, 0);
    setFrameRate(*app.machine, frameHz);
    mainLoopSlice(app); // warm up: the first frames, the first messages
    app.machine->PC = drawingEntry;
    mainLoopSlice(app);
    std::vector<double> bareRates;
    std::vector<double> loopRates;
    std::vector<double> ratios;
    std::vector<double> drawingRates;
    std::vector<double> drawingRatios;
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
    figures.bareLoopPerSecond = median(bareRates);
    figures.mainLoopPerSecond = median(loopRates);
    figures.mainLoopToBareLoop = median(ratios);
    figures.drawingLoopPerSecond = median(drawingRates);
    figures.drawingLoopToMainLoop = median(drawingRatios);
    measureMessageDelays(app, figures);
    figures.presentMilliseconds = measurePresentation(app, true);
    figures.unchangedPresentMilliseconds = measurePresentation(app, false);
    figures.wholeImageCatchUpMilliseconds = measureWholeImageCatchUp(app);
    measureFrameClock(app, figures);
    return figures;
}

std::string writeBenchProgram() {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tinkerloom-bench-" + std::to_string(TINKERLOOM_PROCESS_ID()) + ".ch8");
    // The drawing loop: I = the sprite at 0x220, then V2 += 7, V3 += 3, draw 8 x 15 at
    // (V2, V3), jump back to V2 += 7.
    std::vector<unsigned char> bytes = {
        0x70, 0x01, 0x30, 0x00, 0x12, 0x00, 0x71, 0x01, 0x12, 0x00, // counting
        0xA2, 0x20, 0x72, 0x07, 0x73, 0x03, 0xD2, 0x3F, 0x12, 0x0C, // drawing
    };
    bytes.resize(0x20);
    for (int row = 0; row < 15; ++row) {
        bytes.push_back(static_cast<unsigned char>(0xA5 ^ row));
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return platform::utf8FromPath(path);
}

} // namespace tinkerloom::bench
