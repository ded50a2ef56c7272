// Runs one compile in a forked child so that a file which makes the compiler run for ever,
// exhaust memory or crash costs a message and not the program. The child inherits the
// compiler's warmed-up tables, writes its result into a pipe and ends with _exit.
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tinkerloom::platform {

namespace {

constexpr char successTag = 'S';
constexpr char failureTag = 'E';

// How much memory the child may take beyond what it inherits.
constexpr rlim_t childMemoryAllowance = rlim_t{768} * 1024 * 1024;

// The compiler builds its tables of built-in functions on first use, for each stage; doing
// that once here spares every child the work.
void warmUpCompilerOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        static constexpr std::string_view vertex = "float4 main() : SV_Position { return 0; }";
        static constexpr std::string_view pixel = "float4 main() : SV_Target { return 0; }";
        compileHlslSource(vertex, "warm-up", {}, "main", "vs_4_0");
        compileHlslSource(pixel, "warm-up", {}, "main", "ps_4_0");
    });
}

std::size_t currentAddressSpace() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

bool writeAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

[[noreturn]] void runChild(int output, const std::filesystem::path& file,
                           std::span<const ShaderMacro> macros, std::string_view entryPoint,
                           std::string_view profile) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = currentAddressSpace() + childMemoryAllowance;
    setrlimit(RLIMIT_AS, &limit);
    std::string message;
    try {
        const ShaderCompileResult result = compileHlslFile(file, macros, entryPoint, profile);
        if (result.succeeded) {
            const std::vector<std::byte> code = serialiseCompiledShader(result.shader);
            message.push_back(successTag);
            message.append(reinterpret_cast<const char*>(code.data()), code.size());
        } else {
            message = failureTag + result.firstError;
        }
    } catch (const std::bad_alloc&) {
        message = failureTag + file.filename().string() + ": the shader compiler ran out of memory";
    } catch (...) {
        message = failureTag + file.filename().string() + ": the shader compiler failed";
    }
    const bool written = writeAll(output, message.data(), message.size());
    _exit(written ? 0 : 1);
}

// Reads the child's whole message, or stops at the deadline. False on timeout.
bool readUntilEnd(int input, std::chrono::steady_clock::time_point deadline, std::string& data) {
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd descriptor{input, POLLIN, 0};
        const int ready = poll(&descriptor, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return ready < 0; // an error ends the read like an end of file would
        }
        const ssize_t got = read(input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return true;
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
}

int waitForChild(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

ShaderCompileResult compileHlslFileBounded(const std::filesystem::path& file,
                                           std::span<const ShaderMacro> macros,
                                           std::string_view entryPoint, std::string_view profile,
                                           std::chrono::milliseconds timeLimit) {
    warmUpCompilerOnce();
    ShaderCompileResult result;
    const std::string name = file.filename().string();

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        result.firstError =
            name + ": the shader compiler could not be started (" + std::strerror(errno) + ")";
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    const pid_t child = fork();
    if (child < 0) {
        result.firstError =
            name + ": the shader compiler could not be started (" + std::strerror(errno) + ")";
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return result;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        runChild(pipeEnds[1], file, macros, entryPoint, profile);
    }
    close(pipeEnds[1]);
    std::string message;
    const bool finished = readUntilEnd(pipeEnds[0], deadline, message);
    close(pipeEnds[0]);
    if (!finished) {
        kill(child, SIGKILL);
    }
    const int status = waitForChild(child);

    if (!finished) {
        result.firstError = name + ": compiling " + std::string(entryPoint) + " took longer than " +
                            std::to_string(timeLimit.count()) + " ms and was stopped";
        return result;
    }
    if (WIFSIGNALED(status)) {
        result.firstError = name + ": the shader compiler crashed on " + std::string(entryPoint) +
                            " (signal " + std::to_string(WTERMSIG(status)) + ")";
        return result;
    }
    if (message.empty() || (message.front() != successTag && message.front() != failureTag)) {
        result.firstError = name + ": the shader compiler ended without a result";
        return result;
    }
    if (message.front() == failureTag) {
        result.firstError = message.substr(1);
        return result;
    }
    const std::string_view code = std::string_view(message).substr(1);
    std::optional<CompiledShader> shader = parseCompiledShader(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(code.data()), code.size()));
    if (!shader) {
        result.firstError = name + ": the shader compiler's result could not be read";
        return result;
    }
    result.succeeded = true;
    result.shader = std::move(*shader);
    return result;
}

} // namespace tinkerloom::platform
