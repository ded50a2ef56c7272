// Runs compiles in a helper program (tinkerloom-shader-compiler) so that a file which makes the
// compiler run for ever, exhaust memory or crash costs a message and not the program. The
// helper is started with posix_spawn at the first compile (the program runs threads, after
// which a forked child could not safely run the compiler) and then serves every later one
// over a socket. A helper that overruns its time is killed; the next compile starts another.
#include "platform/gpu/shader_compiler/compile_protocol.hpp"
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"
#include "platform/system/executable_path.hpp"
#include "platform/system/program_files.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tinkerloom::platform {

namespace {

namespace protocol = compile_protocol;
using Clock = protocol::Clock;
using protocol::ReadOutcome;

std::filesystem::path helperProgram() {
    return helperProgramFor(executablePath().parent_path(), shaderCompilerProgramName);
}

// --- The parent's side --------------------------------------------------------------------

class CompileServer {
public:
    CompileServer() = default;
    CompileServer(const CompileServer&) = delete;
    CompileServer& operator=(const CompileServer&) = delete;
    ~CompileServer() { stop(); }

    // Sends the request and waits for the reply for `timeLimit`; an empty reply with
    // `failure` set when there is none ("timeout" when the time ran out).
    std::string compile(const std::string& request, std::chrono::milliseconds timeLimit,
                        std::string& failure) {
        const std::lock_guard lock(mutex_);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (child_ < 0 && !start(failure)) {
                return {};
            }
            if (protocol::sendMessage(socket_, request)) {
                break;
            }
            stop(); // the helper went away between two compiles: start another
            if (attempt == 1) {
                failure = "the shader compiler could not be reached";
                return {};
            }
        }
        std::string reply;
        const ReadOutcome outcome = protocol::readMessage(socket_, reply, Clock::now() + timeLimit);
        if (outcome == ReadOutcome::complete && !reply.empty()) {
            if (reply.front() == protocol::failureAndEndTag) {
                stop(true);
                reply.front() = protocol::failureTag;
            }
            return reply;
        }
        if (outcome == ReadOutcome::timedOut) {
            stop();
            failure = "timeout";
            return {};
        }
        failure = describeEnd(stop());
        return {};
    }

private:
    bool start(std::string& failure) {
        const std::filesystem::path program = helperProgram();
        const auto cannotStart = [&](int error) {
            failure = "the shader compiler could not be started (" + program.string() + ": " +
                      std::strerror(error) + ")";
            return false;
        };
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return cannotStart(errno);
        }
        // The helper's standard input is its end of the socket, standard output goes nowhere,
        // standard error stays the program's. Signals are as a new program expects them.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const std::string path = program.string();
        char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
        pid_t child = -1;
        const int spawned =
            posix_spawn(&child, path.c_str(), &actions, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (spawned != 0) {
            close(ends[0]);
            return cannotStart(spawned);
        }
        child_ = child;
        socket_ = ends[0];
        std::string ready;
        const ReadOutcome outcome =
            protocol::readMessage(socket_, ready, Clock::now() + shaderCompilerStartLimit);
        if (outcome != ReadOutcome::complete || ready != std::string(1, protocol::readyTag)) {
            const int status = stop();
            failure = outcome == ReadOutcome::timedOut
                          ? "the shader compiler did not start within " +
                                std::to_string(shaderCompilerStartLimit.count()) + " s"
                          : describeEnd(status);
            return false;
        }
        return true;
    }

    // Ends the child and gives its wait status. A child that has closed its end is given a
    // moment to finish ending by itself, so that its own status is seen; one still working (or
    // still not ended after that moment) is killed.
    int stop(bool letItEnd = false) {
        int status = 0;
        if (socket_ >= 0) {
            close(socket_);
            socket_ = -1;
        }
        if (child_ > 0) {
            bool ended = false;
            const auto patience = Clock::now() + std::chrono::seconds(letItEnd ? 1 : 0);
            do {
                const pid_t reaped = waitpid(child_, &status, WNOHANG);
                ended = reaped == child_ || (reaped < 0 && errno != EINTR);
                if (!ended && letItEnd) {
                    usleep(1000);
                }
            } while (!ended && Clock::now() < patience);
            if (!ended) {
                kill(child_, SIGKILL);
                while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
                }
            }
            child_ = -1;
        }
        return status;
    }

    static std::string describeEnd(int status) {
        return WIFSIGNALED(status)
                   ? "the shader compiler crashed (signal " + std::to_string(WTERMSIG(status)) + ")"
                   : "the shader compiler ended without a result";
    }

    std::mutex mutex_;
    pid_t child_ = -1;
    int socket_ = -1;
};

ShaderCompileResult compileBounded(const std::filesystem::path& file,
                                   std::span<const ShaderMacro> macros, std::string_view entryPoint,
                                   std::string_view profile, std::chrono::milliseconds timeLimit) {
    static CompileServer server;
    ShaderCompileResult result;
    const std::string name = file.filename().string();
    const std::string request = protocol::encodeRequest(
        protocol::CompileRequest{file.string(), std::string(entryPoint), std::string(profile),
                                 std::vector<ShaderMacro>(macros.begin(), macros.end())});

    std::string failure;
    // The time limit starts once the helper is ready: it is the compile's, not the start's.
    const std::string reply = server.compile(request, timeLimit, failure);
    if (reply.empty()) {
        result.firstError = failure == "timeout"
                                ? name + ": compiling " + std::string(entryPoint) +
                                      " took longer than " + std::to_string(timeLimit.count()) +
                                      " ms and was stopped"
                                : name + ": " + failure;
        return result;
    }
    if (reply.front() == protocol::failureTag) {
        result.firstError = reply.substr(1);
        return result;
    }
    const std::string_view code = std::string_view(reply).substr(1);
    std::optional<CompiledShader> shader = parseCompiledShader(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(code.data()), code.size()));
    if (reply.front() != protocol::successTag || !shader) {
        result.firstError = name + ": the shader compiler's result could not be read";
        return result;
    }
    result.succeeded = true;
    result.shader = std::move(*shader);
    return result;
}

} // namespace

ShaderCompileResult compileHlslFileBounded(const std::filesystem::path& file,
                                           std::span<const ShaderMacro> macros,
                                           std::string_view entryPoint, std::string_view profile,
                                           std::chrono::milliseconds timeLimit) {
    ShaderCompileResult result = compileBounded(file, macros, entryPoint, profile, timeLimit);
    if (!result.succeeded) {
        result.firstError = printableMessageLine(std::move(result.firstError));
    }
    return result;
}

} // namespace tinkerloom::platform
