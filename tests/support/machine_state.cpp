/*
 * Captures a machine as a plain value and names what differs between two captures. Both functions
 * walk machineFields by compile-time index, so a value is compared at the same tuple place where
 * it was stored. The captured memory carries no addresses, so two states are comparable only when
 * taken with the same stretches.
 */
#include "tests/support/machine_state.hpp"

#include "display/image_upkeep.hpp"

#include <concepts>

namespace tinkerloom::support {

namespace {

// std::to_string promotes small integers to int, so a std::uint8_t of 65 reads as 65 and not as
// the letter A.
template <typename Value>
std::string numberText(Value value) {
    if constexpr (std::is_enum_v<Value>) {
        return std::to_string(static_cast<std::underlying_type_t<Value>>(value));
    } else {
        return std::to_string(value);
    }
}

} // namespace

MachineState captureMachineState(Machine& machine, const std::vector<MemoryStretch>& stretches) {
    updateFrameImage(machine);
    MachineState state;
    // Each stretch must lie within the machine's memory, with begin no greater than end, since the
    // bounds go straight into iterator arithmetic.
    for (const auto& [begin, end] : stretches) {
        state.memory.insert(state.memory.end(), machine.memory.begin() + begin,
                            machine.memory.begin() + end);
    }
    forEachMachineFieldIndex([&](auto index) {
        constexpr auto& field = std::get<index>(machineFields);
        if constexpr (!std::is_same_v<FieldMember<decltype(field)>, MachineMemory>) {
            std::get<index>(state.fields) = readField(machine, field);
        }
    });
    state.image = machine.frame->image;
    state.palette = machine.frame->palette;
    return state;
}

std::string stateDifferences(const MachineState& one, const MachineState& other, bool withPc) {
    std::string differences;
    const auto note = [&](const std::string& what) {
        differences += (differences.empty() ? "" : ", ") + what;
    };
    if (one.memory != other.memory) {
        note("memory");
    }
    forEachMachineFieldIndex([&](auto index) {
        constexpr auto& field = std::get<index>(machineFields);
        const auto& a = std::get<index>(one.fields);
        const auto& b = std::get<index>(other.fields);
        const bool skipped = !holdsState(field.section) ||
                             (!withPc && (field.name == "PC" || field.name == "opcode"));
        // The memory's entry is std::monostate on both sides and so compares equal, which keeps
        // memory from being named a second time.
        if (skipped || a == b) {
            return;
        }
        using Value = std::remove_cvref_t<decltype(a)>;
        std::string what(field.name);
        if constexpr (std::integral<Value> || std::is_enum_v<Value>) {
            what += " (" + numberText(a) + " vs " + numberText(b) + ")";
        }
        note(what);
    });
    if (one.image != other.image) {
        note("the frame image");
    }
    if (one.palette != other.palette) {
        note("the frame palette");
    }
    return differences;
}

} // namespace tinkerloom::support
