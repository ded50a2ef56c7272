#include "core/machine.hpp"
#include "core/machine_fields.hpp"
#include "core/rule_set.hpp"
#include "debugger/rewind_history.hpp"

#include <cstring>
#include <string_view>
#include <type_traits>

namespace tinkerloom::debugger {

namespace {

// The fields kept as bytes: those that hold state, memory aside (it is kept by its undo log),
// and display memory only when asked for.
template <typename Field>
constexpr bool isKept(const Field& field, bool withDisplay) {
    return holdsState(field.section) && field.section != MachineSection::memory &&
           (withDisplay || field.name != "display");
}

template <typename Visit>
void forEachKeptField(bool withDisplay, Visit&& visit) {
    forEachMachineFieldIndex([&](auto index) {
        constexpr auto& field = std::get<index>(machineFields);
        using Member = FieldMember<decltype(field)>;
        if constexpr (holdsState(field.section) && field.section != MachineSection::memory) {
            using Value = FieldValue<Member>;
            static_assert(std::is_trivially_copyable_v<Value>,
                          "a field kept as bytes must copy as bytes");
            if (isKept(field, withDisplay)) {
                visit(field, std::integral_constant<std::size_t, sizeof(Value)>{});
            }
        }
    });
}

} // namespace

std::vector<std::uint8_t> captureStateFields(const Machine& machine, bool withDisplay) {
    std::size_t size = 0;
    forEachKeptField(withDisplay, [&](const auto&, auto bytes) { size += bytes(); });
    std::vector<std::uint8_t> captured(size);
    std::size_t offset = 0;
    forEachKeptField(withDisplay, [&](const auto& field, auto bytes) {
        const auto value = readField(machine, field);
        std::memcpy(captured.data() + offset, &value, bytes());
        offset += bytes();
    });
    return captured;
}

void restoreStateFields(Machine& machine, const std::vector<std::uint8_t>& captured,
                        bool withDisplay) {
    // The rules first: applyRuleSet fills the dispatch tables and resets the plane mask and the
    // draw wait, which the fields after it then put back.
    std::size_t offset = 0;
    forEachKeptField(withDisplay, [&](const auto& field, auto bytes) {
        if constexpr (std::is_same_v<FieldMember<decltype(field)>, RuleSet>) {
            RuleSet rules{};
            std::memcpy(&rules, captured.data() + offset, bytes());
            if (!(rules == machine.rules)) {
                applyRuleSet(machine, rules);
            }
        }
        offset += bytes();
    });
    offset = 0;
    forEachKeptField(withDisplay, [&](const auto& field, auto bytes) {
        FieldValue<FieldMember<decltype(field)>> value{};
        std::memcpy(&value, captured.data() + offset, bytes());
        writeField(machine, field, value);
        offset += bytes();
    });
}

} // namespace tinkerloom::debugger
