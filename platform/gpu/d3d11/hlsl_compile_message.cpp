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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Wine's compiler says "shaders.fx:3:5: E5000: syntax error" (W4303 for a warning), Microsoft's
// "shaders.fx(3,5): error X3000: syntax error" ("warning X3206"). The first code on the line
// decides: the message after it may quote anything.
bool reportsAnError(std::string_view line) {
    for (std::size_t at = line.find(": "); at != std::string_view::npos;
         at = line.find(": ", at + 1)) {
        const std::string_view rest = line.substr(at + 2);
        if (rest.starts_with("error X")) {
            return true;
        }
        if (rest.starts_with("warning X")) {
            return false;
        }
        std::size_t end = 1;
        while (end < rest.size() && isDigit(rest[end])) {
            ++end;
        }
        // For "E5000: syntax error" end stops at 5, on the colon, so the line is an error. An
        // empty rest leaves end at 1, and front() is never reached.
        if (end > 1 && end < rest.size() && rest[end] == ':' &&
            (rest.front() == 'E' || rest.front() == 'W')) {
            return rest.front() == 'E';
        }
    }
    // Catches a message without a file position, which has no ": " before its code.
    return line.starts_with("error X");
}

std::string printable(std::string_view line) {
    std::string text;
    for (const char c : line) {
        // Unsigned, so that bytes from 0x80 up do not compare as negative; they pass unchanged and
        // UTF-8 text survives. A tab inside the line becomes \x09.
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

// The line as the file counts it: "shaders.fx:7:5: ..." and "shaders.fx(7,5): ..." name the
// compiled text's line, `linesBefore` more than the file's.
std::string countedFromTheFile(std::string_view line, std::string_view fileName, int linesBefore) {
    if (linesBefore == 0 || !line.starts_with(fileName) || line.size() <= fileName.size() ||
        (line[fileName.size()] != ':' && line[fileName.size()] != '(')) {
        return std::string(line);
    }
    const std::size_t digits = fileName.size() + 1;
    std::size_t end = digits;
    int number = 0;
    while (end < line.size() && isDigit(line[end]) && end - digits < 9) {
        number = number * 10 + (line[end] - '0');
        ++end;
    }
    if (end == digits) {
        return std::string(line);
    }
    // A fault in the lines put before the file is placed on its first line.
    const int counted = number > linesBefore ? number - linesBefore : 1;
    return std::string(line.substr(0, digits)) + std::to_string(counted) +
           std::string(line.substr(end));
}

} // namespace

std::string firstCompilerMessage(std::string_view messages, std::string_view fileName,
                                 std::string_view entryPoint, int linesBefore) {
    std::string_view firstLine;
    while (!messages.empty()) {
        const std::size_t end = messages.find('\n');
        const std::string_view line = trimmed(messages.substr(0, end));
        messages = end == std::string_view::npos ? std::string_view{} : messages.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        if (reportsAnError(line)) {
            return printable(countedFromTheFile(line, fileName, linesBefore));
        }
        if (firstLine.empty()) {
            firstLine = line;
        }
    }
    if (!firstLine.empty()) {
        return printable(countedFromTheFile(firstLine, fileName, linesBefore));
    }
    return std::string(fileName) + ": " + std::string(entryPoint) + " did not compile";
}

} // namespace tinkerloom::platform
