/*
 * Starts programs with posix_spawnp and collects their output and exit codes. Both ways of running
 * go through spawn, which takes the caller's file actions and adds the working directory and
 * environment. runProcess drains two pipes until both close and then waits for the child.
 * StartedProcess sends output to temporary files instead, so nobody has to read while the program
 * runs. It keeps the exit code once collected, because a child can be waited for successfully only
 * once.
 */
#include "tests/support/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tinkerloom::support {

namespace {

using namespace std::chrono_literals;

// The test's environment with `changes` applied in order.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    // Without an '=' find gives npos and substr keeps the whole entry, so a bare NAME matches
    // NAME=value. Of two changes to one name the later wins: "A=1" followed by "A" leaves no A.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    for (const std::string& change : changes) {
        std::erase_if(environment,
                      [&](const std::string& entry) { return nameOf(entry) == nameOf(change); });
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    return environment;
}

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged until the spawn is done. The closing null marks the end, as argument and environment
// lists require.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `command` with the file actions given; the process id, or -errno.
pid_t spawn(std::vector<std::string> command, const ProcessOptions& options,
            posix_spawn_file_actions_t& actions) {
    // The child changes folder before it executes the program, so a command with a relative path
    // is resolved from this folder. The test's own working directory stays as it was.
    if (!options.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    }
    std::vector<std::string> environment = environmentWith(options.environmentChanges);
    const std::vector<char*> arguments = pointersTo(command);
    const std::vector<char*> variables = pointersTo(environment);
    pid_t child = -1;
    // posix_spawnp returns the error number instead of setting errno. Negated, it cannot be
    // mistaken for a process id, which is positive.
    const int failed =
        posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), variables.data());
    return failed == 0 ? child : -failed;
}

// An exit with code 3 gives 3; an end by SIGKILL, signal 9, gives -9.
int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Does a single read, so it is to be called only after poll has reported the descriptor, or it
// could block. A count of 0 means every writer has closed; an interrupted read leaves `open` set,
// and the next round tries again.
void readAvailable(int descriptor, std::string& text, bool& open) {
    char buffer[65536];
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
        open = false;
    }
}

std::string readWholeFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// LeakSanitizer's leak check at exit stops every thread; one that is ending just then cannot be
// stopped, and the check says so in a line of its own, "==PID==Unable to get registers from
// thread TID.", and goes on (it takes that thread's whole stack as reachable). The line says
// nothing about the program under test, so its standard error is read without it; a leak
// report still ends the process with a failing exit code.
std::string withoutUnstoppedThreadNotes(const std::string& text) {
    static const std::regex note(R"(==[0-9]+==Unable to get registers from thread [0-9]+\.\n)");
    return std::regex_replace(text, note, "");
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& command, const ProcessOptions& options) {
    ProcessResult result;
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the pipe ends themselves out of the child; the copies that dup2 makes on
    // its standard descriptors lack the flag and survive.
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        return result;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    const pid_t child = spawn(command, options, actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or the reads would never see end of file and the loop
    // below would not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.exitCode = -1000;
        result.err = "cannot start " + command.front();
        return result;
    }
    bool outOpen = true;
    bool errOpen = true;
    // Both pipes are watched together, since a child blocked on a full error pipe would never
    // finish its output. A closed pipe becomes descriptor -1, which poll ignores.
    while (outOpen || errOpen) {
        pollfd descriptors[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                                 {errOpen ? errPipe[0] : -1, POLLIN, 0}};
        if (poll(descriptors, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if (outOpen && (descriptors[0].revents & (POLLIN | POLLHUP)) != 0) {
            readAvailable(outPipe[0], result.out, outOpen);
        }
        if (errOpen && (descriptors[1].revents & (POLLIN | POLLHUP)) != 0) {
            readAvailable(errPipe[0], result.err, errOpen);
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = exitCodeOf(status);
    return result;
}

StartedProcess::StartedProcess(const std::vector<std::string>& command,
                               const ProcessOptions& options) {
    char outputPattern[] = "/tmp/tinkerloom-test-output-XXXXXX";
    const int outputDescriptor = mkostemp(outputPattern, O_CLOEXEC);
    // mkostemp has replaced the X's in the array by now, so this is the real file name.
    outputFile_ = outputPattern;
    char errorPattern[] = "/tmp/tinkerloom-test-error-XXXXXX";
    const int errorDescriptor = mkostemp(errorPattern, O_CLOEXEC);
    errorFile_ = errorPattern;

    ProcessOptions withChecks = options;
    if (const char* sanitizer = std::getenv("ASAN_OPTIONS")) {
        // Placed first, so that an ASAN_OPTIONS entry among the caller's own changes still
        // replaces it.
        withChecks.environmentChanges.insert(withChecks.environmentChanges.begin(),
                                             std::string("ASAN_OPTIONS=") + sanitizer +
                                                 ":strict_string_checks=0");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputDescriptor, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorDescriptor, STDERR_FILENO);
    const pid_t child = spawn(command, withChecks, actions);
    posix_spawn_file_actions_destroy(&actions);
    close(outputDescriptor);
    close(errorDescriptor);
    if (child > 0) {
        id_ = child;
    } else {
        // With an exit code set and id_ left at -1, waitForExit answers at once and the destructor
        // has nothing to kill.
        exitCode_ = -1000;
        std::ofstream(errorFile_) << "cannot start " << command.front() << "\n";
    }
}

StartedProcess::~StartedProcess() {
    // Once the exit code has been collected the system may give the id to another process, so only
    // an uncollected child is killed. The waitpid then keeps it from staying behind as a zombie.
    if (id_ > 0 && !exitCode_) {
        kill(id_, SIGKILL);
        int status = 0;
        waitpid(id_, &status, 0);
    }
    std::remove(outputFile_.c_str());
    std::remove(errorFile_.c_str());
}

bool StartedProcess::isRunning() {
    // A zero timeout still checks once, and an exit code found here is kept for later calls.
    return !waitForExit(0ms).has_value();
}

std::optional<int> StartedProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (exitCode_ || id_ <= 0) {
        return exitCode_;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(id_, &status, WNOHANG);
        if (ended == id_) {
            exitCode_ = exitCodeOf(status);
            return exitCode_;
        }
        if (ended < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
}

std::string StartedProcess::standardOutput() const {
    return readWholeFile(outputFile_);
}

std::string StartedProcess::standardError() const {
    return withoutUnstoppedThreadNotes(readWholeFile(errorFile_));
}

long StartedProcess::residentKibibytes() const {
    std::ifstream status("/proc/" + std::to_string(id_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // For "VmRSS:   5120 kB" strtol starts after the six characters of the label, skips the
        // blanks and stops at the unit, giving 5120.
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

} // namespace tinkerloom::support
