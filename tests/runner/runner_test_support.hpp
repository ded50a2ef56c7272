// Helpers of the runner's tests: a machine with a program placed in memory, the real
// executable in a child process, temporary folders, program files and PNG files.
#pragma once

#include "tools/runner/runner_options.hpp"
#include "tools/runner/simulated_run.hpp"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tinkerloom::runner::testing {

namespace fs = std::filesystem;

inline const fs::path romsFolder = TINKERLOOM_ROMS_DIR;

#define SKIP_WITHOUT_ROMS()                                                                        \
    if (!std::filesystem::is_directory(::tinkerloom::runner::testing::romsFolder)) {               \
        GTEST_SKIP() << "no test programs at " << ::tinkerloom::runner::testing::romsFolder        \
                     << " (these tests need the shared roms folder)";                              \
    }

// Big-endian words as the bytes of a program image.
std::vector<std::uint8_t> programBytes(const std::vector<std::uint16_t>& words);

// A headless machine with `words` placed from 0x200 and prepared for a run with `options`
// (reset, rates, Mega Smooth, pokes), as after loading an image of those words. The
// presenter keeps every presented image.
HeadlessMachine machineWithProgram(const std::vector<std::uint16_t>& words,
                                   const RunnerOptions& options);

// Options for an in-process run: `rate`, at most `limit` instructions.
RunnerOptions runOptions(std::uint32_t rate, std::uint64_t limit);

struct ProcessResult {
    int exitCode = -1; // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs the built tinkerloom-run with `arguments` (no shell: names pass through unchanged).
ProcessResult runExecutable(const std::vector<std::string>& arguments);

// A fresh folder, removed with everything in it when this goes out of scope.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const fs::path& path() const { return folder; }
    fs::path operator/(const std::string& name) const { return folder / name; }

private:
    fs::path folder;
};

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFile(const fs::path& path);
std::string readText(const fs::path& path);

struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // red, green, blue, alpha, row by row

    // 0xAARRGGBB of pixel (x, y).
    std::uint32_t colour(std::uint32_t x, std::uint32_t y) const;
};

// Reads a PNG with libpng into RGBA. Fails the test (and returns an empty picture) when the
// file is not a PNG.
RgbaPicture readPng(const fs::path& path);

} // namespace tinkerloom::runner::testing
