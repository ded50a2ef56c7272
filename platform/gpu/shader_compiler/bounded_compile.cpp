// Runs compiles in a child process so that a file which makes the compiler run for ever,
// exhaust memory or crash costs a message and not the program. The child is forked at the
// first compile and then serves every later one over a socket: forking a large process (Qt,
// the OpenGL driver) takes far longer than a compile. A child that overruns its time is
// killed; the next compile starts a new one.
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tinkerloom::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char successTag = 'S';
constexpr char failureTag = 'E';
// The child ends itself after a failure it cannot vouch for (out of memory, an exception).
constexpr char failureAndEndTag = 'X';

// How much memory the child may take beyond what it inherits.
constexpr rlim_t childMemoryAllowance = rlim_t{768} * 1024 * 1024;
// A request or reply larger than this is refused as malformed.
constexpr std::uint32_t largestMessage = 64u * 1024 * 1024;

// --- Messages: a 32-bit length and the bytes --------------------------------------------------

void appendField(std::string& message, std::string_view field) {
    const auto length = static_cast<std::uint32_t>(field.size());
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(field);
}

bool takeField(std::string_view& message, std::string& field) {
    std::uint32_t length = 0;
    if (message.size() < sizeof length) {
        return false;
    }
    std::memcpy(&length, message.data(), sizeof length);
    message.remove_prefix(sizeof length);
    if (message.size() < length) {
        return false;
    }
    field.assign(message.substr(0, length));
    message.remove_prefix(length);
    return true;
}

bool sendAll(int socket, std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

enum class ReadOutcome { complete, endOfFile, timedOut, failed };

// Reads exactly `size` bytes, waiting no later than `deadline` (none: wait as long as it takes).
ReadOutcome readExactly(int socket, char* data, std::size_t size,
                        std::optional<Clock::time_point> deadline) {
    while (size > 0) {
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() < 0) {
                return ReadOutcome::timedOut;
            }
            pollfd descriptor{socket, POLLIN, 0};
            const int ready = poll(&descriptor, 1, static_cast<int>(left.count()) + 1);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                return ReadOutcome::failed;
            }
            if (ready == 0) {
                continue; // the loop checks the deadline
            }
        }
        const ssize_t got = recv(socket, data, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ReadOutcome::failed;
        }
        if (got == 0) {
            return ReadOutcome::endOfFile;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return ReadOutcome::complete;
}

ReadOutcome readMessage(int socket, std::string& message,
                        std::optional<Clock::time_point> deadline) {
    std::uint32_t length = 0;
    ReadOutcome outcome =
        readExactly(socket, reinterpret_cast<char*>(&length), sizeof length, deadline);
    if (outcome != ReadOutcome::complete) {
        return outcome;
    }
    if (length > largestMessage) {
        return ReadOutcome::failed;
    }
    message.resize(length);
    return readExactly(socket, message.data(), length, deadline);
}

bool sendMessage(int socket, std::string_view body) {
    std::string framed;
    appendField(framed, body);
    return sendAll(socket, framed);
}

// --- The child ------------------------------------------------------------------------------

std::size_t currentAddressSpace() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::string compileRequestUnguarded(std::string_view request);

std::string compileRequest(std::string_view request) {
    try {
        return compileRequestUnguarded(request);
    } catch (const std::bad_alloc&) {
        return std::string(1, failureAndEndTag) + "the shader compiler ran out of memory";
    } catch (...) {
        return std::string(1, failureAndEndTag) + "the shader compiler failed";
    }
}

std::string compileRequestUnguarded(std::string_view request) {
    std::string file;
    std::string entryPoint;
    std::string profile;
    std::string count;
    if (!takeField(request, file) || !takeField(request, entryPoint) ||
        !takeField(request, profile) || !takeField(request, count)) {
        return std::string(1, failureAndEndTag) + "malformed request to the shader compiler";
    }
    std::vector<ShaderMacro> macros(std::min<std::size_t>(std::stoul(count), 1024));
    for (ShaderMacro& macro : macros) {
        if (!takeField(request, macro.name) || !takeField(request, macro.definition)) {
            return std::string(1, failureAndEndTag) + "malformed request to the shader compiler";
        }
    }
    const std::string name = std::filesystem::path(file).filename().string();
    try {
        const ShaderCompileResult result = compileHlslFile(file, macros, entryPoint, profile);
        if (!result.succeeded) {
            return failureTag + result.firstError;
        }
        const std::vector<std::byte> code = serialiseCompiledShader(result.shader);
        std::string reply(1, successTag);
        reply.append(reinterpret_cast<const char*>(code.data()), code.size());
        return reply;
    } catch (const std::bad_alloc&) {
        return failureAndEndTag + name + ": the shader compiler ran out of memory";
    }
}

[[noreturn]] void serve(int socket) {
    // Nothing of the parent's is the child's business: only the socket and standard error stay.
    const int nothing = open("/dev/null", O_RDWR);
    if (nothing >= 0) {
        dup2(nothing, 0);
        dup2(nothing, 1);
    }
    const int kept = fcntl(socket, F_DUPFD, 3);
    if (kept != 3) {
        dup2(kept, 3);
    }
    close_range(4, ~0u, 0);
    socket = 3;

    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = currentAddressSpace() + childMemoryAllowance;
    setrlimit(RLIMIT_AS, &limit);

    // The compiler builds its tables of built-in functions on first use; doing it now keeps
    // the first real compile as quick as the others.
    try {
        compileHlslSource("float4 main() : SV_Position { return 0; }", "warm-up", {}, "main",
                          "vs_4_0");
        compileHlslSource("float4 main() : SV_Target { return 0; }", "warm-up", {}, "main",
                          "ps_4_0");
    } catch (...) {
        _exit(1);
    }

    for (;;) {
        std::string request;
        if (readMessage(socket, request, std::nullopt) != ReadOutcome::complete) {
            _exit(0); // the parent has gone or closed the socket
        }
        const std::string reply = compileRequest(request);
        if (!sendMessage(socket, reply) || reply.front() == failureAndEndTag) {
            _exit(0);
        }
    }
}

// --- The parent's side --------------------------------------------------------------------

class CompileServer {
public:
    CompileServer() = default;
    CompileServer(const CompileServer&) = delete;
    CompileServer& operator=(const CompileServer&) = delete;
    ~CompileServer() { stop(); }

    // Sends the request and waits for the reply until the deadline; an empty reply with
    // `failure` set when there is none.
    std::string compile(const std::string& request, Clock::time_point deadline,
                        std::string& failure) {
        const std::lock_guard lock(mutex_);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (child_ < 0 && !start(failure)) {
                return {};
            }
            if (sendMessage(socket_, request)) {
                break;
            }
            stop(); // the child went away between two compiles: start another
            if (attempt == 1) {
                failure = "the shader compiler could not be reached";
                return {};
            }
        }
        std::string reply;
        const ReadOutcome outcome = readMessage(socket_, reply, deadline);
        if (outcome == ReadOutcome::complete && !reply.empty()) {
            if (reply.front() == failureAndEndTag) {
                stop(true);
                reply.front() = failureTag;
            }
            return reply;
        }
        if (outcome == ReadOutcome::timedOut) {
            stop();
            failure = "timeout";
            return {};
        }
        const int status = stop();
        failure = WIFSIGNALED(status) ? "the shader compiler crashed (signal " +
                                            std::to_string(WTERMSIG(status)) + ")"
                                      : "the shader compiler ended without a result";
        return {};
    }

private:
    bool start(std::string& failure) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            failure = std::string("the shader compiler could not be started (") +
                      std::strerror(errno) + ")";
            return false;
        }
        const pid_t child = fork();
        if (child < 0) {
            failure = std::string("the shader compiler could not be started (") +
                      std::strerror(errno) + ")";
            close(ends[0]);
            close(ends[1]);
            return false;
        }
        if (child == 0) {
            close(ends[0]);
            serve(ends[1]);
        }
        close(ends[1]);
        child_ = child;
        socket_ = ends[0];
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

    std::mutex mutex_;
    pid_t child_ = -1;
    int socket_ = -1;
};

ShaderCompileResult compileBounded(const std::filesystem::path& file,
                                   std::span<const ShaderMacro> macros, std::string_view entryPoint,
                                   std::string_view profile, std::chrono::milliseconds timeLimit) {
    static CompileServer server;
    const auto deadline = Clock::now() + timeLimit;
    ShaderCompileResult result;
    const std::string name = file.filename().string();

    std::string request;
    appendField(request, file.string());
    appendField(request, entryPoint);
    appendField(request, profile);
    appendField(request, std::to_string(macros.size()));
    for (const ShaderMacro& macro : macros) {
        appendField(request, macro.name);
        appendField(request, macro.definition);
    }

    std::string failure;
    const std::string reply = server.compile(request, deadline, failure);
    if (reply.empty()) {
        result.firstError = failure == "timeout"
                                ? name + ": compiling " + std::string(entryPoint) +
                                      " took longer than " + std::to_string(timeLimit.count()) +
                                      " ms and was stopped"
                                : name + ": " + failure;
        return result;
    }
    if (reply.front() == failureTag) {
        result.firstError = reply.substr(1);
        return result;
    }
    const std::string_view code = std::string_view(reply).substr(1);
    std::optional<CompiledShader> shader = parseCompiledShader(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(code.data()), code.size()));
    if (reply.front() != successTag || !shader) {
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
