// Every program image of the roms folder runs in tinkerloom-run for a long stretch without a
// fault (exit 0, stopped by the instruction limit only), twice, and both runs end with the
// same machine state and the same screen.
//
// 100 million instructions each with TINKERLOOM_SOAK_FULL=1; the test command runs a
// shorter stretch (see soakInstructions).
#include "tests/support/process.hpp"
#include "tests/support/roms.hpp"
#include "tests/support/runner_state.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tinkerloom::soak {
namespace {

namespace fs = std::filesystem;

std::uint64_t soakInstructions() {
    if (const char* full = std::getenv("TINKERLOOM_SOAK_FULL"); full != nullptr && *full == '1') {
        return 100'000'000;
    }
    return TINKERLOOM_SOAK_SHORT_INSTRUCTIONS;
}

std::vector<std::string> programImages() {
    std::vector<std::string> images;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(support::romsFolder, error), end;
         !error && entry != end; entry.increment(error)) {
        std::string extension = entry->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry->is_regular_file() && (extension == ".ch8" || extension == ".sc8")) {
            images.push_back(entry->path().string());
        }
    }
    std::sort(images.begin(), images.end());
    return images;
}

std::string testNameOf(const std::string& image) {
    std::string name = fs::relative(image, support::romsFolder).string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

struct RunOutput {
    int exitCode = -1;
    std::string output;
};

RunOutput runOnce(const std::string& image, std::uint64_t instructions) {
    const support::ProcessResult result =
        support::runProcess({TINKERLOOM_RUNNER, "--no-idle-stop", "--instructions",
                             std::to_string(instructions), "--state", "--ascii", "--", image});
    return {result.exitCode, result.out + result.err};
}

class RunnerSoak : public ::testing::TestWithParam<std::string> {};

TEST_P(RunnerSoak, RunsTheWholeStretchTwiceWithTheSameScreen) {
    const std::uint64_t instructions = soakInstructions();
    const RunOutput first = runOnce(GetParam(), instructions);
    const RunOutput second = runOnce(GetParam(), instructions);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const nlohmann::json state = support::stateOf(first.output);
    EXPECT_EQ(state.value("instructions", std::uint64_t{0}), instructions) << first.output;
    EXPECT_EQ(state.value("stop", ""), "limit") << first.output;
    // The screen as text, then the state with the display's and the image's hashes.
    EXPECT_EQ(first.output, second.output);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, RunnerSoak, ::testing::ValuesIn(programImages()),
                         [](const ::testing::TestParamInfo<std::string>& parameter) {
                             return testNameOf(parameter.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RunnerSoak);

} // namespace
} // namespace tinkerloom::soak
