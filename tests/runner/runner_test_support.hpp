// Helpers of the runner's tests: a machine with a program placed in memory and the real
// executable in a child process, on the shared test support (tests/support).
#pragma once

#include "runner/runner_options.hpp"
#include "runner/simulated_run.hpp"
#include "tests/support/png_file.hpp"
#include "tests/support/process.hpp"
#include "tests/support/roms.hpp"
#include "tests/support/temporary_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tinkerloom::runner::test {

namespace fs = std::filesystem;

using support::ProcessResult;
using support::RgbaPicture;
using support::romsFolder;
using support::TemporaryFolder;
using support::writeFile;

inline std::vector<std::uint8_t> readFile(const fs::path& path) {
    return support::readFileBytes(path);
}
inline std::string readText(const fs::path& path) {
    return support::readFileText(path);
}

// Big-endian words as the bytes of a program image.
std::vector<std::uint8_t> programBytes(const std::vector<std::uint16_t>& words);

// A headless machine with an image of `words` loaded through its session by the rules of
// `options` (which resets it) and prepared for a run with them (rates, Mega Smooth, pokes),
// as loadForRun does. The presenter keeps every presented image.
HeadlessMachine machineWithProgram(const std::vector<std::uint16_t>& words,
                                   const RunnerOptions& options);

// Options for an in-process run: `rate`, at most `limit` instructions, by the rule set of
// `rules` (the default rules unless a test sets another), not by program: as --rules
// tinkerloom, so that a program the table knows runs by the same rules as any other.
RunnerOptions runOptions(std::uint32_t rate, std::uint64_t limit);

// Runs the built tinkerloom-run with `arguments` (no shell: names pass through unchanged).
ProcessResult runExecutable(const std::vector<std::string>& arguments);

// The same with its standard output sent to the file `output` (such as /dev/full) by a shell;
// `out` of the result is then empty.
ProcessResult runExecutableWithOutputTo(const std::string& output,
                                        const std::vector<std::string>& arguments);

// Reads a PNG; a file that is not one fails the test (and gives an empty picture).
RgbaPicture readPng(const fs::path& path);

} // namespace tinkerloom::runner::test
