// Tests that need a display: a QGuiApplication is made unless the tests are only listed, and
// only when a display is set; without one every test fails saying so.
#include "gui_test_support.hpp"

#include <QGuiApplication>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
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

// The OpenGL driver is unloaded when Qt closes its display; the few bytes it never frees would
// then be reported from a nameless module, which no leak suppression can name. Keeping the
// driver loaded to the end lets tools/lsan.supp recognise them.
void keepGraphicsDriverLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos ||
                name.find("libgallium") != std::string::npos) {
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            }
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) {
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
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
    tinkerloom::test::keepGraphicsDriverLoaded();
    return result;
}
