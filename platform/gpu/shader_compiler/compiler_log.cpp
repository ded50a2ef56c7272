/*
 * Picks the one line of a compiler log worth showing: the first error, else the first warning,
 * both without their prefix, else the first line that is not blank. A log with none of these gives
 * an empty string, which callers must handle.
 */
#include "platform/gpu/shader_compiler/compiler_log.hpp"

namespace tinkerloom::platform {

std::string firstErrorLine(std::string_view log) {
    constexpr std::string_view errorPrefix = "ERROR: ";
    constexpr std::string_view warningPrefix = "WARNING: ";
    std::string_view firstWarning;
    std::string_view firstNonEmpty;
    while (!log.empty()) {
        const std::size_t end = log.find('\n');
        std::string_view line = log.substr(0, end);
        log = end == std::string_view::npos ? std::string_view{} : log.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        if (line.starts_with(errorPrefix)) {
            return std::string(line.substr(errorPrefix.size()));
        }
        // A warning is only remembered, since a later error outranks it: "WARNING: a" followed by
        // "ERROR: b" gives "b".
        if (firstWarning.empty() && line.starts_with(warningPrefix)) {
            firstWarning = line.substr(warningPrefix.size());
        }
        if (firstNonEmpty.empty()) {
            firstNonEmpty = line;
        }
    }
    return std::string(!firstWarning.empty() ? firstWarning : firstNonEmpty);
}

} // namespace tinkerloom::platform
