// How the program and its shader compiler helper (tinkerloom-shader-compiler) talk over a
// socket: each message is a 32-bit length and its bytes. The helper says it is ready once;
// then each request (file, entry point, profile, macros) gets one reply, whose first byte
// tells success, failure, or failure after which the helper ends.
#pragma once

#include "platform/gpu/gpu_descriptions.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom::platform::compile_protocol {

using Clock = std::chrono::steady_clock;

inline constexpr char readyTag = 'R';
inline constexpr char successTag = 'S';
inline constexpr char failureTag = 'E';
// The helper ends itself after a failure it cannot vouch for (out of memory, an exception).
inline constexpr char failureAndEndTag = 'X';

// A request or reply larger than this is refused as malformed.
inline constexpr std::uint32_t largestMessage = 64u * 1024 * 1024;

struct CompileRequest {
    std::string file;
    std::string entryPoint;
    std::string profile;
    std::vector<ShaderMacro> macros;
};

std::string encodeRequest(const CompileRequest& request);
// Nothing when the bytes are not a request as encodeRequest makes them.
std::optional<CompileRequest> decodeRequest(std::string_view message);

enum class ReadOutcome { complete, endOfFile, timedOut, failed };

// Sends one message whole; false when the other end is gone.
bool sendMessage(int socket, std::string_view body);
// Reads one message, waiting no later than `deadline` (none: as long as it takes).
ReadOutcome readMessage(int socket, std::string& message,
                        std::optional<Clock::time_point> deadline);

} // namespace tinkerloom::platform::compile_protocol
