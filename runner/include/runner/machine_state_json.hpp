// The --state report: the machine's state, as machineFields (core/machine_fields.hpp) lists
// it, and the run's counts, as one JSON object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tinkerloom {
struct Machine;
class SoftwarePresenter;
} // namespace tinkerloom

namespace tinkerloom::runner {

struct RunResult;

// One line, ending in a newline. Numbers are decimal; "displayHash" and "imageHash" are
// strings of 16 hex digits, "memorySha1" the 40 hex digits of the SHA-1 of all 32 MiB of
// memory. "frames" counts every presentation, the two blank frames of start-up and loading
// included. The registers, modes and keys come first under their short keys ("pc", "i", ...),
// then the run's counts and the hashes, then the other fields under their own names, ending
// with "rules", the short name of the rule set in force; "title" follows when the program table
// knows the program.
std::string machineStateJson(const Machine& machine, const SoftwarePresenter& presenter,
                             const RunResult& run,
                             const std::optional<std::string_view>& programTitle = std::nullopt);

} // namespace tinkerloom::runner
