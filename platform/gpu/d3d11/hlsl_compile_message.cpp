#include "platform/gpu/d3d11/hlsl_compile_message.hpp"

#include <cstdio>

namespace tinkerloom::platform {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && isBlank(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && isBlank(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

} // namespace

std::string firstCompilerMessage(std::string_view messages, std::string_view fileName,
                                 std::string_view entryPoint) {
    while (!messages.empty()) {
        const std::size_t end = messages.find('\n');
        const std::string_view line = trimmed(messages.substr(0, end));
        messages = end == std::string_view::npos ? std::string_view{} : messages.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        std::string text;
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                text += escaped;
            } else {
                text += c;
            }
        }
        return text;
    }
    return std::string(fileName) + ": " + std::string(entryPoint) + " did not compile";
}

} // namespace tinkerloom::platform
