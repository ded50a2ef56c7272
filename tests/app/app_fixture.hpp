// The front end on fake layers: the fake window system, a counter the test moves by hand, a
// machine drawing into a recording presenter and device objects that only count.
#pragma once

#include "app/application.hpp"
#include "app/startup.hpp"
#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "testing/fake_window_system.hpp"
#include "testing/recording_presenter.hpp"
#include "tests/support/temporary_folder.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace tinkerloom::test {

class FakeTickCounter final : public TickCounter {
public:
    std::int64_t readTicks() override { return now; }
    std::int64_t ticksPerSecond() override { return frequency; }
    std::int64_t now = 1'000'000;
    std::int64_t frequency = 10'000'000;
};

class CountingDeviceResources final : public DeviceResources {
public:
    std::int32_t create(platform::WindowHandle window) override {
        ++createCount;
        lastWindow = window;
        calls += "create ";
        return createStatus;
    }
    void release() override {
        ++releaseCount;
        calls += "release ";
    }
    void windowExposed() override {
        ++exposureCount;
        calls += "exposed ";
    }
    int createCount = 0;
    int releaseCount = 0;
    int exposureCount = 0;
    std::string calls; // each call's name and a blank, in order
    platform::WindowHandle lastWindow;
    std::int32_t createStatus = 0;
};

struct FakeApplication {
    FakeApplication() {
        machine = std::make_unique<Machine>(presenter.frame, presenter);
        app.windows = &windows;
        app.machine = machine.get();
        app.counter = &counter;
        app.errors = &errors;
        EXPECT_TRUE(openMainWindow(app, {}));
        app.deviceResources = &device;
        // The clocks and settings as start-up leaves them, without the timer thread.
        initialisePacing(*machine, counter);
    }

    platform::FakeWindowSystem windows;
    FakeTickCounter counter;
    RecordingPresenter presenter;
    CountingDeviceResources device;
    std::unique_ptr<Machine> machine;
    std::ostringstream errors;
    Application app;

    // Puts the message in the queue and runs loop iterations until the queue is empty.
    void deliver(platform::Message message) {
        if (message.window == platform::noWindow && message.kind != platform::MessageKind::quit) {
            message.window = app.mainWindow;
        }
        windows.post(std::move(message));
        drainQueue();
    }
    void keyDown(platform::KeyCode key) {
        deliver(keyMessage(platform::MessageKind::keyDown, key));
    }
    void keyUp(platform::KeyCode key) { deliver(keyMessage(platform::MessageKind::keyUp, key)); }
    void command(std::uint32_t id) {
        platform::Message message;
        message.kind = platform::MessageKind::command;
        message.id = id;
        deliver(std::move(message));
    }
    void drop(std::vector<std::string> paths) {
        platform::Message message;
        message.kind = platform::MessageKind::dropFiles;
        message.paths = std::move(paths);
        deliver(std::move(message));
    }
    void drainQueue();
    // Whether a quit message waits in the queue (taken out if so).
    bool takeQuit();

    static platform::Message keyMessage(platform::MessageKind kind, platform::KeyCode key) {
        platform::Message message;
        message.kind = kind;
        message.key = key;
        return message;
    }
};

} // namespace tinkerloom::test
