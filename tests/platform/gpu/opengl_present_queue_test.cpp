// The OpenGL backend's presentation queue on real windows: where it lives, how it holds the
// caller, and how the driver is told the swap interval.
#include "gui_test_support.hpp"
#include "platform/gpu/opengl/gl_device_core.hpp"
#include "platform/gpu/opengl/opengl_graphics_api.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace tinkerloom::test {
namespace {

using Clock = platform::PresentPacer::Clock;

// A clock that stands still until the backend sleeps on it; the sleeps that waited are kept.
class ManualPresentClock final : public platform::PresentClock {
public:
    Clock::time_point now() override { return time; }
    void sleepUntil(Clock::time_point until) override {
        if (until > time) {
            waits.push_back(until - time);
            time = until;
        }
    }

    Clock::time_point time = Clock::time_point(std::chrono::hours(1));
    std::vector<Clock::duration> waits;
};

struct SwapChain {
    platform::SwapChainRef swapChain;
    platform::DeviceRef device;
    platform::ContextRef context;
};

platform::GpuStatus makeSwapChain(platform::GraphicsApi& api, QWindow& window, SwapChain& made) {
    const platform::SwapChainDescription description{
        .format = platform::PixelFormat::red8Green8Blue8Alpha8,
        .bufferCount = 1,
    };
    return api.createDeviceAndSwapChain({&window}, description, made.swapChain, made.device,
                                        made.context);
}

void showOpenGlWindow(QWindow& window) {
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(platform::openGlSurfaceFormat());
    window.resize(320, 240);
    window.show();
    processEventsUntil([&] { return window.isExposed(); });
}

class OpenGlPresentQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(QGuiApplication::instance(), nullptr)
            << "These tests need a display: DISPLAY is not set (the test command starts Xvfb "
               "when none is set).";
    }
};

TEST_F(OpenGlPresentQueueTest, AWindowMadeWhereAnotherWasStartsWithAnEmptyQueue) {
    ManualPresentClock clock;
    platform::OpenGlGraphicsApi api({.clock = &clock});
    // Both windows at one address, as a window made after another was destroyed may be.
    alignas(QWindow) unsigned char storage[sizeof(QWindow)];

    auto* first = new (storage) QWindow();
    showOpenGlWindow(*first);
    {
        SwapChain chain;
        ASSERT_EQ(makeSwapChain(api, *first, chain), platform::gpuOk);
        // Five presentations at once: the fifth finds three queued and waits.
        for (int frame = 0; frame < 5; ++frame) {
            api.present(chain.swapChain, 2);
        }
        EXPECT_EQ(clock.waits.size(), 1u) << "the queue holds three presentations";
    }
    first->~QWindow();

    auto* second = new (storage) QWindow();
    showOpenGlWindow(*second);
    {
        SwapChain chain;
        ASSERT_EQ(makeSwapChain(api, *second, chain), platform::gpuOk);
        clock.waits.clear();
        api.present(chain.swapChain, 2);
        api.present(chain.swapChain, 2);
        EXPECT_TRUE(clock.waits.empty())
            << "the new window's first presentations waited for the old window's queue";
    }
    second->~QWindow();
}

TEST_F(OpenGlPresentQueueTest, TheCallerIsHeldOnlyWhileThreeFramesAreQueued) {
    ManualPresentClock clock;
    platform::OpenGlGraphicsApi api({.clock = &clock});
    const auto window = makeWindow({.size = {320, 240}});
    const auto period = platform::PresentPacer::refreshPeriod(window->screen()->refreshRate());
    for (const std::uint32_t interval : {1u, 2u}) {
        SCOPED_TRACE("sync interval " + std::to_string(interval));
        SwapChain chain; // a queue of its own, its blanks counted from its first presentation
        ASSERT_EQ(makeSwapChain(api, *window, chain), platform::gpuOk);
        clock.waits.clear();
        const Clock::time_point start = clock.time;
        for (int frame = 0; frame < 20; ++frame) {
            api.present(chain.swapChain, interval);
        }
        // Shown at blanks 0, N, 2N, ... 19N; from the fifth on, each caller goes on once the
        // presentation three before its own is shown, the last at blank 16N.
        EXPECT_EQ(clock.waits.size(), 16u);
        EXPECT_EQ(clock.time - start, 16 * static_cast<int>(interval) * period);
    }
}

} // namespace
} // namespace tinkerloom::test
