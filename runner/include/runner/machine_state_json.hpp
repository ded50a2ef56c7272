// The --state report: the machine's registers, modes and counts as one JSON object.
#pragma once

#include <optional>
#include <string>

namespace tinkerloom {
struct Machine;
class SoftwarePresenter;
} // namespace tinkerloom

namespace tinkerloom::runner {

struct RunResult;

// One line, ending in a newline. Numbers are decimal; the hashes are strings of 16 hex
// digits. "frames" counts every presentation, the two blank frames of start-up and loading
// included.
// With `namingRules`, the object ends with "rules", the short name of the machine's rule set,
// and with "title" when the program table knows the program.
std::string machineStateJson(const Machine& machine, const SoftwarePresenter& presenter,
                             const RunResult& run, bool namingRules = false,
                             const std::optional<std::string>& programTitle = std::nullopt);

} // namespace tinkerloom::runner
