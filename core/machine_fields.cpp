/*
 * Finds a field of the machine by name and returns one of its elements as an unsigned 64-bit
 * number. machineNumber hands a matching field that holds state to numberOf, whose branch is
 * picked at compile time from the member's type. An unknown name, an element out of range or a
 * type without whole numbers gives an empty result.
 */
#include "core/machine_fields.hpp"

#include <concepts>

namespace tinkerloom {

namespace {

template <typename Value>
concept WholeNumber = std::integral<Value> || std::is_enum_v<Value>;

template <typename Value>
std::uint64_t asNumber(Value value) {
    if constexpr (std::is_enum_v<Value>) {
        return static_cast<std::uint64_t>(static_cast<std::underlying_type_t<Value>>(value));
    } else {
        // Negative values are sign-extended: -1 becomes 0xFFFFFFFFFFFFFFFF.
        return static_cast<std::uint64_t>(value);
    }
}

template <typename Member>
std::optional<std::uint64_t> numberOf(const Machine& machine, const MachineField<Member>& field,
                                      std::size_t element) {
    if constexpr (std::is_same_v<Member, MachineMemory>) {
        if (element < MachineMemory::size()) {
            return machine.memory[element];
        }
    } else if constexpr (WholeNumber<FieldValue<Member>>) {
        // A single value counts as an array of one.
        if (element == 0) {
            return asNumber(readField(machine, field));
        }
    } else if constexpr (requires { std::tuple_size<Member>::value; }) {
        if constexpr (WholeNumber<typename Member::value_type>) {
            const Member& values = machine.*field.member;
            if (element < values.size()) {
                return asNumber(values[element]);
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint64_t> machineNumber(const Machine& machine, std::string_view name,
                                           std::size_t element) {
    std::optional<std::uint64_t> number;
    forEachMachineField([&](const auto& field) {
        // The walk goes on after a match, so field names need to be unique.
        if (field.name == name && holdsState(field.section)) {
            number = numberOf(machine, field, element);
        }
    });
    return number;
}

} // namespace tinkerloom
