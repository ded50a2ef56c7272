// --seed: CXNN's generator starts from the seed given, so that a run can be repeated with
// other random numbers and each of them repeated byte for byte; without it every run starts
// from the same seed as it always has.
#include "runner_test_support.hpp"
#include "tests/support/runner_state.hpp"

#include <gtest/gtest.h>
#include <sstream>

namespace tinkerloom::runner::test {
namespace {

// Every output of one run.
struct RunOutputs {
    int exitCode = -1;
    std::string out; // --ascii and --state
    std::vector<std::uint8_t> picture;
    std::string trace;
};

// V0, V1 = random; draw glyph 8 there; clear now and then; loop.
const std::vector<std::uint16_t> randomDots = {0xC03F, 0xC11F, 0xA028, 0xD015, 0xC2FF,
                                               0x3200, 0x1200, 0x00E0, 0x1200};

class RandomSeed : public ::testing::Test {
protected:
    void SetUp() override { writeFile(rom_, programBytes(randomDots)); }

    RunOutputs run(const std::vector<std::string>& seed) {
        const fs::path shot = folder_ / ("shot" + std::to_string(runs_) + ".png");
        const fs::path trace = folder_ / ("trace" + std::to_string(runs_) + ".txt");
        ++runs_;
        std::vector<std::string> arguments = seed;
        arguments.insert(arguments.end(),
                         {"--ascii", "--state", "--instructions", "5000", "--screenshot",
                          shot.string(), "--trace", trace.string(), rom_.string()});
        const ProcessResult result = runExecutable(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return {result.exitCode, result.out, readFile(shot), readText(trace)};
    }

    TemporaryFolder folder_;
    fs::path rom_ = folder_ / "random dots.ch8";
    int runs_ = 0;
};

// The values the trace shows CXNN gave V0 (the first register after "V"): one per C03F.
std::vector<std::string> randomResults(const std::string& trace) {
    std::vector<std::string> values;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(5, 4, "C03F") == 0) {
            values.push_back(line.substr(12, 2));
        }
    }
    return values;
}

TEST_F(RandomSeed, TheSameSeedGivesTheSameBytesInEveryOutput) {
    for (const char* seed : {"1", "0x5EED", "18446744073709551615"}) {
        const RunOutputs first = run({"--seed", seed});
        const RunOutputs second = run({"--seed=" + std::string(seed)});
        EXPECT_EQ(first.out, second.out) << "--seed " << seed;
        EXPECT_EQ(first.picture, second.picture) << "--seed " << seed;
        EXPECT_EQ(first.trace, second.trace) << "--seed " << seed;
    }
}

TEST_F(RandomSeed, DifferentSeedsGiveDifferentRandomNumbers) {
    const std::vector<std::string> seeds = {"0", "1", "2", "4294967296", "18446744073709551615"};
    std::vector<std::vector<std::string>> results;
    for (const std::string& seed : seeds) {
        results.push_back(randomResults(run({"--seed", seed}).trace));
        ASSERT_GT(results.back().size(), 100u) << "--seed " << seed;
    }
    for (std::size_t a = 0; a < seeds.size(); ++a) {
        for (std::size_t b = a + 1; b < seeds.size(); ++b) {
            EXPECT_NE(results[a], results[b]) << "--seed " << seeds[a] << " and " << seeds[b];
        }
    }
}

// Without --seed the generator starts from the seed of calendar second 0, as it always did:
// --seed 0 changes nothing, and the numbers are the ones every run has given.
TEST_F(RandomSeed, WithoutASeedEveryRunStartsFromSeedZero) {
    const RunOutputs plain = run({});
    const RunOutputs zero = run({"--seed", "0"});
    EXPECT_EQ(plain.out, zero.out);
    EXPECT_EQ(plain.picture, zero.picture);
    EXPECT_EQ(plain.trace, zero.trace);
    const std::vector<std::string> results = randomResults(plain.trace);
    ASSERT_GE(results.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(results.begin(), results.begin() + 4),
              (std::vector<std::string>{"3C", "22", "23", "3C"}));
    const nlohmann::json state = support::stateOf(plain.out);
    ASSERT_FALSE(state.is_discarded()) << plain.out;
    EXPECT_EQ(state.value("randomState", std::uint64_t{0}), 9405220124556027322u);
    EXPECT_EQ(state.value("displayHash", ""), "5610c6042dc8c2e5");
}

} // namespace
} // namespace tinkerloom::runner::test
