// Everything of a machine that an instruction, a load or a reset can change, captured so that
// two machines, or one machine before and after, can be compared field by field. The fields are
// those of machineFields (core/machine_fields.hpp), so a field added to the record is captured
// and compared too.
#pragma once

#include "core/machine.hpp"
#include "core/machine_fields.hpp"
#include "display/frame_image.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tinkerloom::support {

// A stretch of memory, [begin, end).
using MemoryStretch = std::pair<std::uint32_t, std::uint32_t>;

// The captured value of each entry of machineFields, at the entry's place in the list; the
// memory's place holds nothing, its stretches are captured apart.
template <typename Member>
using CapturedValue =
    std::conditional_t<std::is_same_v<Member, MachineMemory>, std::monostate, FieldValue<Member>>;

template <typename FieldList>
struct CapturedValuesOf;
template <typename... Members>
struct CapturedValuesOf<std::tuple<MachineField<Members>...>> {
    using type = std::tuple<CapturedValue<Members>...>;
};
using CapturedFields = CapturedValuesOf<std::remove_cv_t<decltype(machineFields)>>::type;

struct MachineState {
    std::vector<std::uint8_t> memory; // the stretches captured, one after the other
    CapturedFields fields{};
    decltype(FrameImage::image) image{};
    decltype(FrameImage::palette) palette{};
};

// The machine's state with the memory of `stretches` (the first 64 KiB unless told); the
// frame image is brought up to date with the display first.
MachineState captureMachineState(Machine& machine,
                                 const std::vector<MemoryStretch>& stretches = {{0, 0x10000}});

// The fields in which the two states differ, separated by ", ", in the list's order after
// "memory" and before the frame image and palette; a whole number is followed by both values,
// as in "planeMask (1 vs 2)". Empty when they are the same. Only the sections that hold state
// are compared (not the dispatch tables or the connections), and PC and opcode are left out
// when `withPc` is false.
std::string stateDifferences(const MachineState& one, const MachineState& other,
                             bool withPc = true);

} // namespace tinkerloom::support
