// The files tinkerloom-run writes, when the run or the disk fails them: a screenshot is whole
// or not there (a killed run, a write that fails, never a truncated file under its name, and
// the check before the run leaves nothing behind), and a trace that cannot be written stops
// the run at the first failed write.
#include "runner_test_support.hpp"
#include "tests/support/runner_state.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tinkerloom::runner::test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Adds 1 to V0 for ever: no idle stop, and a trace line per instruction.
const std::vector<std::uint16_t> counting = {0x7001, 0x1200};

// A run killed while it runs, after the screenshot's check and before the screenshot: no file
// under the screenshot's name, nor any beside it. The trace goes to a pipe that the test
// reads, so that its first bytes show the run under way, and then holds it there.
TEST(OutputFiles, ARunKilledBeforeItsScreenshotLeavesNoFile) {
    TemporaryFolder folder;
    const fs::path rom = folder / "counting.ch8";
    writeFile(rom, programBytes(counting));
    const fs::path pipe = folder / "trace";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const fs::path shot = folder / "new.png";
    support::StartedProcess run({TINKERLOOM_RUN_EXECUTABLE, "--screenshot", shot.string(),
                                 "--trace", pipe.string(), rom.string()});
    char bytes[256];
    ssize_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (got <= 0 && run.isRunning() && std::chrono::steady_clock::now() < deadline) {
        got = ::read(reader, bytes, sizeof bytes);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GT(got, 0) << "waited 30 s for the first trace line; the run "
                      << (run.isRunning() ? "still runs" : "ended: " + run.standardError());
    ::kill(run.id(), SIGKILL);
    EXPECT_EQ(run.waitForExit(10s), -SIGKILL);
    ::close(reader);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"counting.ch8", "trace"}));
}

// A run that fails after the check (its trace cannot be opened) leaves no screenshot either.
TEST(OutputFiles, ARunThatFailsLeavesNoScreenshot) {
    TemporaryFolder folder;
    const fs::path rom = folder / "counting.ch8";
    writeFile(rom, programBytes(counting));
    const ProcessResult result =
        runExecutable({"--screenshot", (folder / "new.png").string(), "--trace",
                       (folder / "missing" / "trace.txt").string(), rom.string()});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"counting.ch8"});
}

struct FailedWriteCase {
    const char* name;
    const char* signalSetting; // for SIGXFSZ, which a write past the file size limit raises
    int exitCode;
    bool partialMayStay; // a killed run cannot tidy up after itself
};

// Names the case in a failure.
void PrintTo(const FailedWriteCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class FailedScreenshotWrite : public ::testing::TestWithParam<FailedWriteCase> {};

// A file size limit of 4 KiB stops the 4096 x 3072 screenshot's write part way: by default
// the signal kills the run, ignored it makes the write fail. Either way the former picture
// is still there under its name.
TEST_P(FailedScreenshotWrite, LeavesTheFormerFileAsItWas) {
    TemporaryFolder folder;
    const fs::path rom = folder / "glyph.ch8";
    writeFile(rom, programBytes({0x6008, 0xF029, 0xD015, 0x1206}));
    const fs::path shot = folder / "shot.png";
    const std::string former = "the former picture";
    writeFile(shot, std::vector<std::uint8_t>(former.begin(), former.end()));
    const std::string script = std::string(GetParam().signalSetting) +
                               "ulimit -f 8; exec \"$0\" --scale 16 --screenshot \"$1\" \"$2\"";
    const ProcessResult result = support::runProcess(
        {"/bin/sh", "-c", script, TINKERLOOM_RUN_EXECUTABLE, shot.string(), rom.string()});
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    EXPECT_EQ(readText(shot), former);
    if (GetParam().exitCode == 3) {
        EXPECT_EQ(result.err, "tinkerloom-run: cannot write the screenshot \"" + shot.string() +
                                  "\": File too large\n");
    }
    std::vector<std::string> names = namesIn(folder.path());
    if (GetParam().partialMayStay) {
        std::erase_if(
            names, [](const std::string& name) { return name.rfind("shot.png.partial-", 0) == 0; });
    }
    EXPECT_EQ(names, (std::vector<std::string>{"glyph.ch8", "shot.png"}));
}

INSTANTIATE_TEST_SUITE_P(OutputFiles, FailedScreenshotWrite,
                         ::testing::Values(FailedWriteCase{"KilledByTheSignal", "", -SIGXFSZ, true},
                                           FailedWriteCase{"WriteFails", "trap '' XFSZ; ", 3,
                                                           false}),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

struct UnwritableTargetCase {
    const char* name;
    const char* reason;
};

// Names the case in a failure.
void PrintTo(const UnwritableTargetCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class UnwritableScreenshot : public ::testing::TestWithParam<UnwritableTargetCase> {};

// Found out before the run, as before the files were written beside their targets, and the
// target left as it was.
TEST_P(UnwritableScreenshot, IsReportedBeforeTheRunAndLeftAsItWas) {
    const std::string name = GetParam().name;
    if (name == "ReadOnlyFile" && ::geteuid() == 0) {
        GTEST_SKIP() << "root may write a read-only file";
    }
    TemporaryFolder folder;
    const fs::path rom = folder / "counting.ch8";
    writeFile(rom, programBytes(counting));
    fs::path target = folder / "shot.png";
    if (name == "Directory") {
        fs::create_directory(target);
    } else if (name == "ReadOnlyFile") {
        writeFile(target, std::vector<std::uint8_t>{1, 2, 3});
        fs::permissions(target, fs::perms::owner_read);
    } else {
        target = folder / "missing" / "shot.png";
    }
    const ProcessResult result =
        runExecutable({"--instructions", "100", "--screenshot", target.string(), rom.string()});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err, "tinkerloom-run: cannot write the screenshot \"" + target.string() +
                              "\": " + GetParam().reason + "\n");
    if (name == "ReadOnlyFile") {
        EXPECT_EQ(readFile(target), (std::vector<std::uint8_t>{1, 2, 3}));
    }
    const std::vector<std::string> names =
        name == "MissingFolder" ? std::vector<std::string>{"counting.ch8"}
                                : std::vector<std::string>{"counting.ch8", "shot.png"};
    EXPECT_EQ(namesIn(folder.path()), names);
}

INSTANTIATE_TEST_SUITE_P(
    OutputFiles, UnwritableScreenshot,
    ::testing::Values(UnwritableTargetCase{"Directory", "Is a directory"},
                      UnwritableTargetCase{"ReadOnlyFile", "Permission denied"},
                      UnwritableTargetCase{"MissingFolder", "No such file or directory"}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// Writing beside the target keeps what writing to it kept: a link's file gets the picture
// (the link stays), a replaced file keeps its permissions, and a device is written as it is.
TEST(OutputFiles, AScreenshotReplacesTheFileALinkNamesKeepingItsPermissions) {
    TemporaryFolder folder;
    const fs::path rom = folder / "counting.ch8";
    writeFile(rom, programBytes(counting));
    const fs::path picture = folder / "picture.png";
    writeFile(picture, std::vector<std::uint8_t>{1});
    fs::permissions(picture,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = folder / "link.png";
    fs::create_symlink("picture.png", link);
    const ProcessResult result =
        runExecutable({"--instructions", "100", "--screenshot", link.string(), rom.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readPng(picture).width, 256u);
    EXPECT_EQ(fs::status(picture).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"counting.ch8", "link.png", "picture.png"}));

    const ProcessResult toDevice =
        runExecutable({"--instructions", "100", "--screenshot", "/dev/null", rom.string()});
    EXPECT_EQ(toDevice.exitCode, 0) << toDevice.err;
}

// A trace to a full disk: the run stops at the first write that fails, after the instruction
// whose line filled the first 1 MiB of the buffer, and says so; the other outputs tell of the
// run as far as it went, the screenshot included.
TEST(OutputFiles, ATraceToAFullDiskStopsTheRunAtTheFirstFailedWrite) {
    TemporaryFolder folder;
    const fs::path rom = folder / "random dots.ch8";
    // V0, V1 = random; draw glyph 8 there; clear now and then; loop.
    writeFile(rom, programBytes(
                       {0xC03F, 0xC11F, 0xA028, 0xD015, 0xC2FF, 0x3200, 0x1200, 0x00E0, 0x1200}));
    const fs::path shot = folder / "stopped.png";
    const ProcessResult result = runExecutable(
        {"--trace", "/dev/full", "--state", "--screenshot", shot.string(), rom.string()});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err,
              "tinkerloom-run: cannot write the trace \"/dev/full\": No space left on device\n");
    const nlohmann::json state = support::stateOf(result.out);
    ASSERT_FALSE(state.is_discarded()) << result.out;
    EXPECT_EQ(state.value("stop", ""), "trace-failed");
    // 75 bytes a line.
    const std::uint64_t instructions = state.value("instructions", std::uint64_t{0});
    EXPECT_EQ(instructions, (1u << 20) / 75 + 1);

    // The screenshot is the one of a run to that instruction.
    const fs::path expected = folder / "expected.png";
    const ProcessResult limited = runExecutable({"--instructions", std::to_string(instructions),
                                                 "--screenshot", expected.string(), rom.string()});
    ASSERT_EQ(limited.exitCode, 0) << limited.err;
    EXPECT_EQ(readFile(shot), readFile(expected));
}

} // namespace
} // namespace tinkerloom::runner::test
