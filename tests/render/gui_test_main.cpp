// Tests that need a display: a QGuiApplication is made unless the tests are only listed, and
// only when a display is set; without one every test fails saying so.
#include "gui_test_support.hpp"

#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace tinkerloom::test {

bool displayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0') ||
           (platform != nullptr && *platform != '\0');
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
    return RUN_ALL_TESTS();
}
