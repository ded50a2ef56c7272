// The machine's numbers that a condition can name, found in the machine's field list
// (core/machine_fields.hpp) by name, so that a field added to the machine can be named too.
#pragma once

#include "debugger/condition.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace tinkerloom {

struct ConditionOperand {
    std::string_view name; // the field's own name, as machineFields spells it
    MachineNumberReader read;
    std::size_t elementCount; // of a list; 0 for a field of one number
};

// The field named `name` (in either case), if it holds state and whole numbers of at most 32
// bits, alone or in a list: the registers, timers, stack, keys, modes and the like. Memory is
// read through `[ADDRESS]` instead, and the clocks, the random generator's 64 bits, the rules,
// the dispatch tables and the connections are not values of a condition.
std::optional<ConditionOperand> findConditionOperand(std::string_view name);

} // namespace tinkerloom
