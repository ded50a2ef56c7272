/*
 * Takes the last line of a program's output and parses it as JSON if it starts with a brace.
 */
#include "tests/support/runner_state.hpp"

namespace tinkerloom::support {

nlohmann::json stateOf(std::string_view output) {
    // Without this, rfind would meet the closing newline and the line would be empty.
    while (!output.empty() && output.back() == '\n') {
        output.remove_suffix(1);
    }
    const std::size_t lineStart = output.rfind('\n');
    const std::string_view line =
        lineStart == std::string_view::npos ? output : output.substr(lineStart + 1);
    if (line.empty() || line.front() != '{') {
        return nlohmann::json::value_t::discarded;
    }
    return nlohmann::json::parse(line, nullptr, false);
}

} // namespace tinkerloom::support
