// tinkerloom-shader-compiler: the helper program that compiles shaders for the desktop
// program, so that a file which makes the compiler run for ever, exhaust memory or crash
// costs a message and not the program. The program starts it with posix_spawn, its standard
// input a socket, and sends it one request after another (compile_protocol.hpp).
#include "platform/gpu/shader_compiler/compile_protocol.hpp"
#include "platform/gpu/shader_compiler/hlsl_compiler.hpp"

#include <cstddef>
#include <fstream>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace tinkerloom::platform {
namespace {

namespace protocol = compile_protocol;

// How much memory the helper may take beyond what it has when it starts.
constexpr rlim_t memoryAllowance = rlim_t{768} * 1024 * 1024;

std::size_t currentAddressSpace() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::string compile(const protocol::CompileRequest& request) {
    const ShaderCompileResult result =
        compileHlslFile(request.file, request.macros, request.entryPoint, request.profile);
    if (!result.succeeded) {
        return protocol::failureTag + result.firstError;
    }
    const std::vector<std::byte> code = serialiseCompiledShader(result.shader);
    std::string reply(1, protocol::successTag);
    reply.append(reinterpret_cast<const char*>(code.data()), code.size());
    return reply;
}

std::string reply(std::string_view message) {
    const std::optional<protocol::CompileRequest> request = protocol::decodeRequest(message);
    if (!request) {
        return protocol::failureAndEndTag + std::string("malformed request to the shader compiler");
    }
    const std::string name = std::filesystem::path(request->file).filename().string();
    try {
        return compile(*request);
    } catch (const std::bad_alloc&) {
        return protocol::failureAndEndTag + name + ": the shader compiler ran out of memory";
    } catch (...) {
        return protocol::failureAndEndTag + name + ": the shader compiler failed";
    }
}

int serve(int socket) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = currentAddressSpace() + memoryAllowance;
    setrlimit(RLIMIT_AS, &limit);

    // The compiler builds its tables of built-in functions on first use; doing it before
    // saying ready keeps the first real compile as quick as the others.
    try {
        compileHlslSource("float4 main() : SV_Position { return 0; }", "warm-up", {}, "main",
                          "vs_4_0");
        compileHlslSource("float4 main() : SV_Target { return 0; }", "warm-up", {}, "main",
                          "ps_4_0");
    } catch (...) {
        return 1;
    }
    if (!protocol::sendMessage(socket, std::string(1, protocol::readyTag))) {
        return 0;
    }
    for (;;) {
        std::string request;
        if (protocol::readMessage(socket, request, std::nullopt) !=
            protocol::ReadOutcome::complete) {
            return 0; // the program has gone or closed the socket
        }
        const std::string answer = reply(request);
        if (!protocol::sendMessage(socket, answer) ||
            answer.front() == protocol::failureAndEndTag) {
            return 0;
        }
    }
}

} // namespace
} // namespace tinkerloom::platform

int main() {
    // Nothing of the program's is the helper's business but the socket on standard input
    // and standard error (for the sanitizers' reports).
    close_range(3, ~0u, 0);
    return tinkerloom::platform::serve(STDIN_FILENO);
}
