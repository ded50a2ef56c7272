// Tests that need a display: a QGuiApplication is made unless the tests are only listed, and
// only when a display is set; without one every test fails saying so.
#include "gui_test_support.hpp"
#include "platform/system/keep_driver_loaded.hpp"

#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tinkerloom::test {

bool displayAvailable() {
    auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string chosen = platform != nullptr ? platform : "";
    if (chosen.empty() || chosen.starts_with("xcb")) {
        return isSet("DISPLAY") || (chosen.empty() && isSet("WAYLAND_DISPLAY"));
    }
    if (chosen.starts_with("wayland")) {
        return isSet("WAYLAND_DISPLAY");
    }
    return true; // another platform plugin, chosen on purpose
}

} // namespace tinkerloom::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    std::unique_ptr<QGuiApplication> application;
    if (!GTEST_FLAG_GET(list_tests) && tinkerloom::test::displayAvailable()) {
        application = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
    }
    const int result = RUN_ALL_TESTS();
    tinkerloom::platform::keepGraphicsDriverLoaded();
    return result;
}
