// Conditions on the machine's state, as breakpoints and the runner's scripts write them:
// `V3 == 0x10`, `I >= 0x300 && VF != 0`, `[I+1] & 0x80 != 0`. Parsed once into a flat list of
// steps, then evaluated against a machine as often as needed, without allocating.
//
// The syntax (the README's "Conditions" describes it for users):
//
//   Values: numbers in decimal (`16`), hexadecimal after `0x` or `#` (`0x10`, `#10`), from 0 to
//     0xFFFFFFFF; the registers V0 to VF, I, PC and SP, the delay and sound timers DT and ST;
//     a memory byte `[ADDRESS]`, where ADDRESS is any value (`[0x300]`, `[I]`, `[I+2]`,
//     `[I+V0]`) and an address past the 32 MiB wraps round to its start; and every other field
//     of the machine that holds a whole number of 32 bits or fewer, by its name in
//     core/machine_fields.hpp, an element of a list by its number after it (`opcode`,
//     `keys[5]`, `stack[0]`, `V[3]` is V3). Names and the x of 0x take either case.
//   Arithmetic on values: `+` and `-`, and `&` (bitwise and), which binds more loosely than `+`
//     and `-` but more tightly than a comparison: `[I] & 0x80 == 0x80` reads as
//     `([I] & 0x80) == 0x80`. The arithmetic is exact: `V0 - 1` is -1 when V0 is 0, and
//     `V0 + V1` may pass 255.
//   Comparisons of two values: == != < <= > >=. They do not chain (`1 < V0 < 3` is refused:
//     write `1 < V0 && V0 < 3`).
//   Conditions: a comparison; `!` before one, taking the whole comparison after it (`!V3 == 1`
//     is `!(V3 == 1)`: on a number alone it would be refused); `A && B`, `A || B`, with &&
//     binding more tightly than ||. Parentheses group values and conditions alike, nested at
//     most maxConditionNesting deep (counting `[` and `!` too).
//   A condition must be a condition: `V3` alone is refused (write `V3 != 0`), as are `&&` and
//     `!` on numbers and arithmetic on conditions. Spaces and tabs may stand between any two
//     tokens. A condition holds at most maxConditionValues values.
//
// Errors name the column (1 for the first character) and what was wrong there:
//   col 6: expected a number or a register after "=="
//   col 1: unknown name "VG" (registers are V0 to VF, I, PC, SP, DT and ST)
// The parser never throws and takes any byte string.
#pragma once

#include "core/machine.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tinkerloom {

// How deep parentheses, brackets and `!` may nest, and how many values (numbers, registers,
// fields, memory bytes) one condition may hold. Both bound the work of parsing and evaluating
// and keep the arithmetic exact: 64 values of at most 32 bits sum well inside 64 bits.
inline constexpr std::size_t maxConditionNesting = 32;
inline constexpr std::size_t maxConditionValues = 64;

// Reads one number of the machine: a field's element (see condition_operands in debugger/).
using MachineNumberReader = std::int64_t (*)(const Machine& machine, std::size_t element);

enum class ConditionOp : std::uint8_t {
    number,       // pushes `number`
    field,        // pushes read(machine, element)
    memoryByte,   // replaces the address on top with the byte there
    add,          // the binary ones replace the two values on top with one
    subtract,     //   (the lower one is the left operand)
    bitAnd,       //
    equal,        // comparisons and the logic push 1 or 0
    notEqual,     //
    less,         //
    lessEqual,    //
    greater,      //
    greaterEqual, //
    allOf,        // &&
    anyOf,        // ||
    negate,       // !, on the value on top
};

struct ConditionStep {
    ConditionOp op = ConditionOp::number;
    std::int64_t number = 0;
    MachineNumberReader read = nullptr;
    std::size_t element = 0; // of a list field, inside it (the parser sees to that)
};

// A parsed condition: its text as written, and its steps in postfix order, which leave one
// value, 1 or 0, on a stack of at most maxConditionValues.
struct Condition {
    std::string text;
    std::vector<ConditionStep> steps;
};

struct ConditionError {
    std::size_t column = 0; // 1 for the first character; one past the last for the end
    std::string message;    // "col 6: expected ..."
};

// Parses `text` (see the syntax above). Never throws out of here: a failed allocation is an
// error like the others ("col 1: out of memory").
std::variant<Condition, ConditionError> parseCondition(std::string_view text);

// Whether the condition holds on the machine now. Allocates nothing; reads memory, registers
// and fields without changing anything.
bool holds(const Condition& condition, const Machine& machine);

} // namespace tinkerloom
