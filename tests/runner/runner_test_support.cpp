/*
 * Turns lists of opcodes into loaded machines and starts the built executable for the tests.
 * In-process tests pass options, such as those from runOptions, to machineWithProgram, which
 * converts the words with programBytes and loads them. Child-process tests get a ProcessResult
 * from support::runProcess, either directly or through a shell that redirects standard output. A
 * failed load or PNG read is recorded as a test failure, but the function still returns its value.
 */
#include "runner_test_support.hpp"

#include "core/machine.hpp"

namespace tinkerloom::runner::test {

std::vector<std::uint8_t> programBytes(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t word : words) {
        // High byte first: 0x6A3C becomes 0x6A, then 0x3C.
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        bytes.push_back(static_cast<std::uint8_t>(word));
    }
    return bytes;
}

HeadlessMachine machineWithProgram(const std::vector<std::uint16_t>& words,
                                   const RunnerOptions& options) {
    HeadlessMachine headless = makeHeadlessMachine(ImageKeeping::every);
    RunnerOptions loading = options;
    EXPECT_TRUE(loadImageForRun(headless, programBytes(words), "program", loading));
    return headless;
}

RunnerOptions runOptions(std::uint32_t rate, std::uint64_t limit) {
    RunnerOptions options;
    options.rate = rate;
    options.instructionLimit = limit;
    options.rulesByProgram = false; // as --rules tinkerloom
    return options;
}

// Under Wine only the in-process tests are built: these start the Linux executable.
#ifndef _WIN32
ProcessResult runExecutable(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{TINKERLOOM_RUN_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return support::runProcess(command);
}

ProcessResult runExecutableWithOutputTo(const std::string& output,
                                        const std::vector<std::string>& arguments) {
    // The shell receives the executable as $0 and the arguments as "$@". Because exec replaces the
    // shell, the exit code is the program's own. The file name travels in OUTPUT, so it needs no
    // escaping.
    std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" > \"$OUTPUT\"",
                                     TINKERLOOM_RUN_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    support::ProcessOptions options;
    options.environmentChanges = {"OUTPUT=" + output};
    return support::runProcess(command, options);
}
#endif

RgbaPicture readPng(const fs::path& path) {
    RgbaPicture picture = support::readPng(path);
    if (!picture.error.empty()) {
        ADD_FAILURE() << picture.error;
    }
    return picture;
}

} // namespace tinkerloom::runner::test
