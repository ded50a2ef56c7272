// tinkerloom-run --back K, in-process: over every shared program under every rule set, the
// report after N instructions and K back is the report of a run of K fewer, byte for byte,
// with keys held and let go on the way, K crossing timer passes, frames, key changes and
// CXNN; and --back's mistakes each get their own message.
#include "core/platforms.hpp"
#include "runner/runner_program.hpp"
#include "tests/support/roms.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace tinkerloom::runner {
namespace {

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

Outcome runRunner(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runTinkerloomRun(arguments, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::filesystem::path> sharedPrograms() {
    std::vector<std::filesystem::path> programs;
    if (!std::filesystem::is_directory(support::romsFolder)) {
        return programs;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(support::romsFolder)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && (extension == ".ch8" || extension == ".xo8")) {
            programs.push_back(entry.path());
        }
    }
    std::sort(programs.begin(), programs.end());
    return programs;
}

// N instructions and K back: one step, a few across timer passes and frames (one every 9.6
// and 10 instructions at 600 a second), across the key changes below, and most of the run.
const std::pair<std::uint64_t, std::uint64_t> countsAndBacks[] = {
    {2000, 1}, {2000, 23}, {4000, 1700}, {9000, 8500}, {70000, 3000},
};
// Key 5 down at 100 and up at 2000, key A from 2500 to 9000: programs that wait for a key go on.
const std::vector<std::string> keySchedule = {"--key", "5@100-2000", "--key", "a@2500-9000"};

class BackThroughRuleSets : public testing::TestWithParam<Platform> {};

TEST_P(BackThroughRuleSets, BackKGivesTheReportOfARunOfKFewer) {
    SKIP_WITHOUT_ROMS();
    const std::string rules{platformRow(GetParam()).shortName};
    const std::vector<std::filesystem::path> programs = sharedPrograms();
    ASSERT_FALSE(programs.empty());
    for (const std::filesystem::path& program : programs) {
        for (const auto& [count, back] : countsAndBacks) {
            SCOPED_TRACE(program.filename().string() + " --rules " + rules + " --instructions " +
                         std::to_string(count) + " --back " + std::to_string(back));
            std::vector<std::string> arguments = {"--rules", rules, "--state", "--ascii"};
            arguments.insert(arguments.end(), keySchedule.begin(), keySchedule.end());
            arguments.push_back(program.string());
            std::vector<std::string> stepped = arguments;
            stepped.insert(stepped.begin(), {"--instructions", std::to_string(count), "--back",
                                             std::to_string(back)});
            const Outcome back_ = runRunner(stepped);
            if (back_.status == exitBadOptions) {
                // The program stopped (a self-jump, or a key wait with no press to come) before
                // it ran K instructions.
                EXPECT_NE(back_.err.find("goes back past the start"), std::string::npos)
                    << back_.err;
                continue;
            }
            ASSERT_EQ(back_.status, exitSuccess) << back_.err;
            // After an idle stop the run executed fewer than N: K back from where it stopped.
            const std::string json = back_.out.substr(back_.out.rfind('{'));
            const std::uint64_t reached = nlohmann::json::parse(json)["instructions"];
            std::vector<std::string> shorter = arguments;
            shorter.insert(shorter.begin(), {"--instructions", std::to_string(reached)});
            const Outcome direct = runRunner(shorter);
            ASSERT_EQ(direct.status, exitSuccess) << direct.err;
            ASSERT_EQ(back_.out, direct.out);
        }
    }
}

std::vector<Platform> everyPlatform() {
    std::vector<Platform> platforms;
    for (const PlatformRow& row : platformTable) {
        platforms.push_back(row.platform);
    }
    return platforms;
}

INSTANTIATE_TEST_SUITE_P(EveryRuleSet, BackThroughRuleSets, testing::ValuesIn(everyPlatform()),
                         [](const testing::TestParamInfo<Platform>& param) {
                             std::string name{platformRow(param.param).shortName};
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                                 '_');
                             return name;
                         });

TEST(BackOption, AStopAtAFaultSteppedBackIsAStopByCount) {
    SKIP_WITHOUT_ROMS();
    const std::string program = (support::romsFolder / "corax89/test_opcode.ch8").string();
    const Outcome stopped = runRunner({"--stop-on", "end", "--state", "--back", "3", program});
    ASSERT_EQ(stopped.status, exitSuccess) << stopped.err;
    EXPECT_NE(stopped.out.find("\"stop\":\"limit\""), std::string::npos) << stopped.out;
    EXPECT_EQ(stopped.err, "") << "a fault stop line for a state that met no fault";
}

// Each mistake its own message, naming --back, and no report.
TEST(BackOption, MistakesAreSaidAndNothingRuns) {
    SKIP_WITHOUT_ROMS();
    const std::string program = (support::romsFolder / "corax89/test_opcode.ch8").string();
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--instructions", "100", "--back", "101", "--state", program},
         "tinkerloom-run: --back 101 goes back past the start: the run executed 100 "
         "instructions\n"},
        {{"--back", "many", "--state", program},
         "tinkerloom-run: --back takes a whole number of instructions, not \"many\""},
        {{"--back", "1", "--trace", "t.txt", program},
         "tinkerloom-run: --back cannot be combined with --trace"},
        {{"--back", "1", "--bench", "1", program},
         "tinkerloom-run: --back cannot be combined with --bench"},
        {{"--back", "1", "--screenshot", "s.png", program},
         "tinkerloom-run: --back cannot be combined with --screenshot"},
        {{"--back", "1", "--script", "s.txt", program},
         "tinkerloom-run: --back cannot be combined with --script"},
    };
    for (const auto& one : cases) {
        const Outcome outcome = runRunner(one.arguments);
        EXPECT_EQ(outcome.status, exitBadOptions) << one.message;
        EXPECT_EQ(outcome.err.rfind(one.message, 0), 0u) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
}

} // namespace
} // namespace tinkerloom::runner
