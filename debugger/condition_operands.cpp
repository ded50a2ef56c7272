/*
 * Builds, at compile time, a table with one slot for each field in the machine's field list, and
 * looks names up in it without regard to case. A slot that a condition can name holds the field's
 * name, its element count and a pointer to the readNumber instance made for that field, so reading
 * an operand later takes no search. The other slots stay unnamed, and both the uniqueness check
 * and the lookup pass over them.
 */
#include "condition_operands.hpp"

#include "condition_tokens.hpp"
#include "core/machine_fields.hpp"

#include <array>
#include <concepts>
#include <type_traits>

namespace tinkerloom {

namespace {

// At four bytes, even the largest unsigned value converts to std::int64_t without turning
// negative.
template <typename Value>
concept SmallWholeNumber = (std::integral<Value> || std::is_enum_v<Value>)&&sizeof(Value) <= 4;

template <typename Member>
constexpr bool isNumberList() {
    // The member's type is probed first because value_type does not exist for a plain number and
    // naming it there would not compile.
    if constexpr (requires { std::tuple_size<Member>::value; }) {
        return SmallWholeNumber<typename Member::value_type>;
    } else {
        return false;
    }
}

template <typename Value>
std::int64_t asNumber(Value value) {
    if constexpr (std::is_enum_v<Value>) {
        return static_cast<std::int64_t>(static_cast<std::underlying_type_t<Value>>(value));
    } else {
        return static_cast<std::int64_t>(value);
    }
}

// The element is not checked here: for a list it must be below the operand's elementCount, and for
// a single number it is ignored.
template <std::size_t Index>
std::int64_t readNumber(const Machine& machine, std::size_t element) {
    constexpr auto& field = std::get<Index>(machineFields);
    using Member = FieldMember<decltype(field)>;
    if constexpr (isNumberList<Member>()) {
        return asNumber((machine.*field.member)[element]);
    } else {
        return asNumber(readField(machine, field));
    }
}

struct OperandEntry {
    bool named = false;
    ConditionOperand operand{};
};

// One entry per field of machineFields; `named` for those a condition can name.
constexpr auto operandTable = [] {
    std::array<OperandEntry, machineFieldCount> table{};
    forEachMachineFieldIndex([&](auto index) {
        constexpr std::size_t place = decltype(index)::value;
        constexpr auto& field = std::get<place>(machineFields);
        using Member = FieldMember<decltype(field)>;
        // A field that passes this test but is wider than 32 bits matches neither branch below, so
        // its slot keeps `named` false.
        if constexpr (holdsState(field.section) && !std::is_same_v<Member, MachineMemory>) {
            if constexpr (isNumberList<Member>()) {
                table[place] = {true, {field.name, &readNumber<place>, std::tuple_size_v<Member>}};
            } else if constexpr (SmallWholeNumber<FieldValue<Member>>) {
                table[place] = {true, {field.name, &readNumber<place>, 0}};
            }
        }
    });
    return table;
}();

constexpr bool sameNameInAnyCase(std::string_view one, std::string_view other) {
    if (one.size() != other.size()) {
        return false;
    }
    for (std::size_t k = 0; k < one.size(); ++k) {
        if (lowerCaseLetter(one[k]) != lowerCaseLetter(other[k])) {
            return false;
        }
    }
    return true;
}

// A name in either case finds one field at most.
constexpr bool namesDifferInAnyCase() {
    for (std::size_t one = 0; one < operandTable.size(); ++one) {
        for (std::size_t other = one + 1; other < operandTable.size(); ++other) {
            if (operandTable[one].named && operandTable[other].named &&
                sameNameInAnyCase(operandTable[one].operand.name,
                                  operandTable[other].operand.name)) {
                return false;
            }
        }
    }
    return true;
}
// The lookup returns the first match, so a second field with the same letters could never be
// reached by name.
static_assert(namesDifferInAnyCase(), "two machine fields differ only in the case of their names");

} // namespace

std::optional<ConditionOperand> findConditionOperand(std::string_view name) {
    for (const OperandEntry& entry : operandTable) {
        if (entry.named && sameNameInAnyCase(entry.operand.name, name)) {
            return entry.operand;
        }
    }
    return std::nullopt;
}

} // namespace tinkerloom
