// Every field of the Machine record, in one list: its name, its section and the member itself,
// in the order the record declares them. The tools that read the machine as a whole walk this
// list instead of naming the fields again: the tests' state capture and the fuzzer's
// comparison of two machines, tinkerloom-run's --state report, and the register views and
// snapshots of a debugger or a rewind. A field added to Machine without an entry here stops the
// build (machineFieldCountCheck below), so none of them can miss it.
#pragma once

#include "core/machine.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tinkerloom {

enum class MachineSection : std::uint8_t {
    memory,      // the 32 MiB the program addresses
    processor,   // registers, return stack, timers, keypad, RPL flags, the random generator
    display,     // display memory and its upkeep, MEGA-CHIP colours and sprite size, the modes,
                 // the display interrupt and the draw that waits for it
    xoChip,      // planes, flag registers, audio pattern and pitch, plane colours
    clocks,      // the pacing's counter ticks
    settings,    // the rates, Mega Smooth, vsync and the rules
    dispatch,    // the handler tables, filled from `rules`
    connections, // the host's calendar, frame image and presenter
};

// Whether the section holds values that a saved state keeps and a comparison of two machines
// looks at. The dispatch tables follow from `rules` (applyRuleSet fills them again), and the
// connections point into the host that runs the machine. A saved state goes back in that
// order: applyRuleSet with its rules first (which also resets the plane mask and the draw
// wait), then memory and every field that holds state, and staleImageGroups all set, so that
// the frame image is drawn again from the display.
constexpr bool holdsState(MachineSection section) {
    return section != MachineSection::dispatch && section != MachineSection::connections;
}

template <typename Member>
struct MachineField {
    std::string_view name; // the member's own name
    MachineSection section;
    Member Machine::*member;
};

template <typename Member>
constexpr MachineField<Member> machineField(std::string_view name, MachineSection section,
                                            Member Machine::*member) {
    return {name, section, member};
}

// clang-format off
inline constexpr auto machineFields = std::tuple{
    machineField("memory", MachineSection::memory, &Machine::memory),

    machineField("V", MachineSection::processor, &Machine::V),
    machineField("I", MachineSection::processor, &Machine::I),
    machineField("PC", MachineSection::processor, &Machine::PC),
    machineField("opcode", MachineSection::processor, &Machine::opcode),
    machineField("SP", MachineSection::processor, &Machine::SP),
    machineField("delayTimer", MachineSection::processor, &Machine::delayTimer),
    machineField("soundTimer", MachineSection::processor, &Machine::soundTimer),
    machineField("stack", MachineSection::processor, &Machine::stack),
    machineField("keys", MachineSection::processor, &Machine::keys),
    machineField("rplFlags", MachineSection::processor, &Machine::rplFlags),
    machineField("randomState", MachineSection::processor, &Machine::randomState),

    machineField("display", MachineSection::display, &Machine::display),
    machineField("staleImageGroups", MachineSection::display, &Machine::staleImageGroups),
    machineField("machinePalette", MachineSection::display, &Machine::machinePalette),
    machineField("spriteWidth", MachineSection::display, &Machine::spriteWidth),
    machineField("spriteHeight", MachineSection::display, &Machine::spriteHeight),
    machineField("scaleX", MachineSection::display, &Machine::scaleX),
    machineField("scaleY", MachineSection::display, &Machine::scaleY),
    machineField("hiresMode", MachineSection::display, &Machine::hiresMode),
    machineField("extendedMode", MachineSection::display, &Machine::extendedMode),
    machineField("megaMode", MachineSection::display, &Machine::megaMode),
    machineField("uniformGrid", MachineSection::display, &Machine::uniformGrid),
    machineField("drawWaiting", MachineSection::display, &Machine::drawWaiting),
    machineField("drawWaitMark", MachineSection::display, &Machine::drawWaitMark),
    machineField("displayInterrupts", MachineSection::display, &Machine::displayInterrupts),

    machineField("planeMask", MachineSection::xoChip, &Machine::planeMask),
    machineField("pitch", MachineSection::xoChip, &Machine::pitch),
    machineField("xoFlags", MachineSection::xoChip, &Machine::xoFlags),
    machineField("audioPattern", MachineSection::xoChip, &Machine::audioPattern),
    machineField("planeColours", MachineSection::xoChip, &Machine::planeColours),

    machineField("lastCpuTick", MachineSection::clocks, &Machine::lastCpuTick),
    machineField("nowTick", MachineSection::clocks, &Machine::nowTick),
    machineField("lastFrameTick", MachineSection::clocks, &Machine::lastFrameTick),
    machineField("counterFrequency", MachineSection::clocks, &Machine::counterFrequency),
    machineField("elapsedTicks", MachineSection::clocks, &Machine::elapsedTicks),
    machineField("cpuPeriod", MachineSection::clocks, &Machine::cpuPeriod),
    machineField("framePeriod", MachineSection::clocks, &Machine::framePeriod),

    machineField("cpuHz", MachineSection::settings, &Machine::cpuHz),
    machineField("frameHz", MachineSection::settings, &Machine::frameHz),
    machineField("megaSmooth", MachineSection::settings, &Machine::megaSmooth),
    machineField("vsync", MachineSection::settings, &Machine::vsync),
    machineField("rules", MachineSection::settings, &Machine::rules),

    machineField("zeroGroupTable", MachineSection::dispatch, &Machine::zeroGroupTable),
    machineField("mainTable", MachineSection::dispatch, &Machine::mainTable),
    machineField("eightGroupTable", MachineSection::dispatch, &Machine::eightGroupTable),
    machineField("fGroupTable", MachineSection::dispatch, &Machine::fGroupTable),

    machineField("calendarClock", MachineSection::connections, &Machine::calendarClock),
    machineField("frame", MachineSection::connections, &Machine::frame),
    machineField("presenter", MachineSection::connections, &Machine::presenter),
};
// clang-format on

inline constexpr std::size_t machineFieldCount = std::tuple_size_v<decltype(machineFields)>;

// Calls `visit(field)` for every entry of machineFields, in the record's order.
template <typename Visit>
constexpr void forEachMachineField(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, machineFields);
}

// Calls `visit(index)` for every entry of machineFields, index an std::integral_constant
// holding its place in the list. Through it the entry is a constant expression, so that what
// is done with a field may depend on its section or name at compile time:
//     constexpr auto& field = std::get<index>(machineFields);
//     if constexpr (holdsState(field.section)) ...
template <typename Visit>
constexpr void forEachMachineFieldIndex(Visit&& visit) {
    [&]<std::size_t... Index>(std::index_sequence<Index...>) {
        (visit(std::integral_constant<std::size_t, Index>{}), ...);
    }
    (std::make_index_sequence<machineFieldCount>{});
}

// Whether an entry of machineFields has this name.
constexpr bool hasMachineField(std::string_view name) {
    bool found = false;
    forEachMachineField([&](const auto& field) { found = found || field.name == name; });
    return found;
}

// Each field under a name of its own, so that a name finds one field.
constexpr bool machineFieldNamesAreDistinct() {
    std::array<std::string_view, machineFieldCount> names{};
    std::size_t count = 0;
    forEachMachineField([&](const auto& field) { names[count++] = field.name; });
    for (std::size_t one = 0; one < count; ++one) {
        for (std::size_t other = one + 1; other < count; ++other) {
            if (names[one] == names[other]) {
                return false;
            }
        }
    }
    return true;
}
static_assert(machineFieldNamesAreDistinct(), "two entries of machineFields share a name");

// The type a field's value is read as: the value of an atomic, or the member itself.
template <typename Member>
struct FieldValueOf {
    using type = Member;
};
template <typename Value>
struct FieldValueOf<std::atomic<Value>> {
    using type = Value;
};
template <typename Member>
using FieldValue = typename FieldValueOf<Member>::type;

// The member type of an entry, from the entry's own type: FieldMember<decltype(field)>.
template <typename Field>
struct FieldMemberOf;
template <typename Member>
struct FieldMemberOf<MachineField<Member>> {
    using type = Member;
};
template <typename Field>
using FieldMember = typename FieldMemberOf<std::remove_cvref_t<Field>>::type;

template <typename Member>
inline constexpr bool isAtomicField = !std::is_same_v<FieldValue<Member>, Member>;

// The field's value, an atomic one loaded without ordering (the timer thread only ever stores
// whole values). Memory is not copied this way: it is read through `machine.memory`.
template <typename Member>
FieldValue<Member> readField(const Machine& machine, const MachineField<Member>& field) {
    static_assert(!std::is_same_v<Member, MachineMemory>, "memory is read in place");
    if constexpr (isAtomicField<Member>) {
        return (machine.*field.member).load(std::memory_order_relaxed);
    } else {
        return machine.*field.member;
    }
}

template <typename Member>
void writeField(Machine& machine, const MachineField<Member>& field,
                const FieldValue<Member>& value) {
    static_assert(!std::is_same_v<Member, MachineMemory>, "memory is written in place");
    if constexpr (isAtomicField<Member>) {
        (machine.*field.member).store(value, std::memory_order_relaxed);
    } else {
        machine.*field.member = value;
    }
}

// A number the machine holds, by field name and element: ("V", 3) for V3, ("I", 0) for I,
// ("stack", 2), ("memory", 0x300) for a byte. Every whole-number field and array of them
// answers, atomics and enumerations included; empty for an unknown name, an element past the
// end, and fields that hold no number (rules, dispatch tables, connections).
std::optional<std::uint64_t> machineNumber(const Machine& machine, std::string_view name,
                                           std::size_t element = 0);

// The record has exactly as many fields as machineFields has entries: a structured binding
// takes one name per field, no more and no fewer, so a field added to Machine alone stops the
// build here. The names below are only counted; tests/core/machine_fields_test.cpp holds that
// the list follows the record's order, each entry at its own member.
[[maybe_unused]] inline void machineFieldCountCheck(Machine& machine) {
    [[maybe_unused]] auto& [f01, f02, f03, f04, f05, f06, f07, f08, f09, f10, f11, f12, f13, f14,
                            f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28,
                            f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42,
                            f43, f44, f45, f46, f47, f48, f49, f50] = machine;
    static_assert(machineFieldCount == 50,
                  "Machine and machineFields must name the same fields: add the new field to "
                  "machineFields, and one more name to the binding above");
}

} // namespace tinkerloom
