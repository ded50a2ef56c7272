/*
 * Turns a compile request into bytes and back, and moves whole messages over a socket. One layout
 * serves twice: a 32-bit length followed by that many bytes is both a field inside a request and
 * the frame around a message. Decoding takes the fields in the order encoding wrote them, so the
 * two must change together. Sending loops until everything has gone; reading takes the length
 * first and then the body, both under one deadline.
 */
#include "platform/gpu/shader_compiler/compile_protocol.hpp"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace tinkerloom::platform::compile_protocol {

namespace {

// At most this many macros in a request; more is malformed.
constexpr std::uint32_t mostMacros = 1024;

// The length is written in the machine's own byte order, so both ends must share it, and a field
// must be shorter than 4 GiB. "vs_4_0" becomes ten bytes: four holding 6, then the six characters.
void appendField(std::string& message, std::string_view field) {
    const auto length = static_cast<std::uint32_t>(field.size());
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(field);
}

// Takes the field off the front of the view. On false the length may already be gone from it, so
// callers give up on the whole message.
bool takeField(std::string_view& message, std::string& field) {
    std::uint32_t length = 0;
    if (message.size() < sizeof length) {
        return false;
    }
    // Copied rather than read through a pointer, because a field can start at any alignment.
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
        // MSG_NOSIGNAL turns writing to a closed socket into an error return; without it SIGPIPE
        // would by default end the process.
        const ssize_t sent = send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // send may accept only part of the data; the rest goes in the next round.
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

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
            // The time left is rounded down to whole milliseconds, so one is added: with 0.4 ms
            // left the count is 0, and poll would return at once and spin.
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
        // This also covers an end that comes partway through, when some bytes are already in the
        // buffer.
        if (got == 0) {
            return ReadOutcome::endOfFile;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return ReadOutcome::complete;
}

} // namespace

std::string encodeRequest(const CompileRequest& request) {
    std::string message;
    appendField(message, request.file);
    appendField(message, request.entryPoint);
    appendField(message, request.profile);
    // The count goes in as decimal text in a field of its own. Two macros make eight fields in
    // all: three fixed ones, the count and two pairs.
    appendField(message, std::to_string(request.macros.size()));
    for (const ShaderMacro& macro : request.macros) {
        appendField(message, macro.name);
        appendField(message, macro.definition);
    }
    return message;
}

std::optional<CompileRequest> decodeRequest(std::string_view message) {
    CompileRequest request;
    std::string count;
    // Four digits are enough for the limit of 1024, and checking for digits first keeps std::stoul
    // from throwing or accepting a sign.
    if (!takeField(message, request.file) || !takeField(message, request.entryPoint) ||
        !takeField(message, request.profile) || !takeField(message, count) || count.empty() ||
        count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const auto macroCount = static_cast<std::uint32_t>(std::stoul(count));
    // Checked before the resize: "9999" passes the digit test but is refused here.
    if (macroCount > mostMacros) {
        return std::nullopt;
    }
    request.macros.resize(macroCount);
    for (ShaderMacro& macro : request.macros) {
        if (!takeField(message, macro.name) || !takeField(message, macro.definition)) {
            return std::nullopt;
        }
    }
    if (!message.empty()) {
        return std::nullopt;
    }
    return request;
}

bool sendMessage(int socket, std::string_view body) {
    std::string framed;
    appendField(framed, body);
    return sendAll(socket, framed);
}

ReadOutcome readMessage(int socket, std::string& message,
                        std::optional<Clock::time_point> deadline) {
    std::uint32_t length = 0;
    ReadOutcome outcome =
        readExactly(socket, reinterpret_cast<char*>(&length), sizeof length, deadline);
    if (outcome != ReadOutcome::complete) {
        return outcome;
    }
    // Checked before the resize, so a wrong length cannot ask for up to 4 GiB of memory.
    if (length > largestMessage) {
        return ReadOutcome::failed;
    }
    message.resize(length);
    // The deadline is a point in time, so the body gets only what the length left over. Unless the
    // outcome is complete, the message's contents are not to be used. A length of zero gives an
    // empty message and completes at once.
    return readExactly(socket, message.data(), length, deadline);
}

} // namespace tinkerloom::platform::compile_protocol
