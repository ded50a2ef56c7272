// The program built with AddressSanitizer reports at its exit every block of ours that it
// never freed. A load, some running, a resize storm and Esc must leave no report; the
// suppressions (tools/lsan.supp) name only the libraries we build on, and the ones that
// were needed are printed with the test's output.
#include "desktop_session.hpp"

#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <thread>

namespace tinkerloom::soak {
namespace {

TEST(LeakCheck, ALoadSomeRunningAResizeStormAndEscLeaveNoLeakOfOurs) {
#ifndef TINKERLOOM_PROGRAM_HAS_LEAK_SANITIZER
    GTEST_SKIP() << "the program is built without LeakSanitizer; the address build "
                    "(TINKERLOOM_SANITIZE=address, as tools/test.sh makes it) runs this check";
#endif
    if (const std::optional<std::string> reason = displayUnavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    SoakFolder folder;
    Desktop desktop(folder);
    const std::string moving = folder.write("moving.ch8", movingBlockProgram());
    auto program =
        desktop.start({moving}, {"ASAN_OPTIONS=detect_leaks=1:abort_on_error=0",
                                 std::string("LSAN_OPTIONS=print_suppressions=1:suppressions=") +
                                     TINKERLOOM_LSAN_SUPPRESSIONS});
    ASSERT_FALSE(desktop.mainWindow().empty()) << program->standardError();
    EXPECT_TRUE(desktop.waitUntilPictureMoves()) << "the program runs";
    desktop.resizeStorm(fullSoak() ? 200 : 60);
    desktop.resizeTo(640, 480);
    EXPECT_TRUE(desktop.waitUntilShowsPictureAt(640)) << "after the storm";
    ASSERT_TRUE(desktop.key("Escape"));
    EXPECT_EQ(program->waitForExit(patience), 0);
    const std::string errors = program->standardError();
    EXPECT_EQ(errors.find("LeakSanitizer"), std::string::npos) << errors;
    std::cout << "suppressed at exit:\n" << errors << '\n';
}

} // namespace
} // namespace tinkerloom::soak
