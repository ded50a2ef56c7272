// Running other programs from a test, all through posix_spawn: one to completion with its
// output and exit code collected, or one left running in the background (an X client).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tinkerloom::support {

struct ProcessOptions {
    std::string workingDirectory; // empty: the test's own
    // "NAME=value" replaces its namesake in the test's environment, a bare "NAME" removes it.
    std::vector<std::string> environmentChanges;
};

struct ProcessResult {
    int exitCode = -1; // -signal when a signal ended it; -1000 when it could not start
    std::string out;
    std::string err;
};

// Runs `command` (the first word is looked up in PATH when it has no '/') to its end. Its
// standard input is /dev/null.
ProcessResult runProcess(const std::vector<std::string>& command,
                         const ProcessOptions& options = {});

// A process started by a test and left running. Its standard output and error go to files;
// the destructor kills it (by its own id) if it still runs. Under AddressSanitizer it runs
// without the strict string checks, which the X client libraries trip (libxkbcommon-x11 hands
// strndup a name that is not NUL-terminated, with its length: correct, but reported).
class StartedProcess {
public:
    explicit StartedProcess(const std::vector<std::string>& command,
                            const ProcessOptions& options = {});
    StartedProcess(const std::vector<std::string>& command, const std::string& workingDirectory,
                   const std::vector<std::string>& environmentChanges = {})
        : StartedProcess(command, ProcessOptions{workingDirectory, environmentChanges}) {}
    ~StartedProcess();
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    pid_t id() const { return id_; }
    bool isRunning();
    // The exit code once the process has ended within `timeout`; -signal when a signal ended
    // it; nothing while it still runs.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    std::string standardOutput() const;
    std::string standardError() const;
    // VmRSS of /proc/<id>/status, in KiB; 0 when it cannot be read.
    long residentKibibytes() const;

private:
    pid_t id_ = -1;
    std::optional<int> exitCode_;
    std::string outputFile_;
    std::string errorFile_;
};

} // namespace tinkerloom::support
