// The --stop-on option: the faults (core/faults.hpp) that end a run, by name, and the line that
// says where a run stopped.
#pragma once

#include "core/faults.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tinkerloom::runner {

// The names --stop-on takes, as a list for messages: "unknown-instruction, stack-overflow,
// ..., draw-past-end or all".
std::string stopListNames();

// "memory,end", "all": faults by name, separated by commas (all is every one). Nothing, with
// `error` saying which name is wrong, for an empty list, an empty name or an unknown one.
std::optional<FaultSet> parseStopList(std::string_view text, std::string& error);

// "stopped: unknown-instruction at 0x2A4: 0x5121", without the newline.
std::string faultStopLine(const FaultReport& report);

} // namespace tinkerloom::runner
