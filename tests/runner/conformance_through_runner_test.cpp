// A conformance program through the executable: its --ascii screen and its stop. The
// programs' screens themselves are checked on the core (tests/core/conformance_test.cpp).
#include "runner_test_support.hpp"
#include "tests/support/runner_state.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::runner::test {
namespace {

TEST(Runner, AConformanceProgramShowsItsReferenceScreenAndStopsAtItsSelfJump) {
    SKIP_WITHOUT_ROMS();
    const ProcessResult result =
        runExecutable({"--rules", "tinkerloom", "--ascii", "--state",
                       (romsFolder / "chip8-test-suite/bin/2-ibm-logo.ch8").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string expected =
        readText(romsFolder / "chip8-test-suite/expected-ascii/ibm-logo.64x32.txt");
    EXPECT_EQ(result.out.substr(0, expected.size()), expected) << result.out;
    EXPECT_EQ(support::stateOf(result.out).value("stop", ""), "self-jump") << result.out;
}

} // namespace
} // namespace tinkerloom::runner::test
