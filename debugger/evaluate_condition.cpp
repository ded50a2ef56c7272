// Evaluating a condition's steps on a stack of fixed size: no allocation, one pass.
#include "debugger/condition.hpp"

#include <array>

namespace tinkerloom {

namespace {

std::int64_t truth(bool value) {
    return value ? 1 : 0;
}

std::int64_t apply(ConditionOp op, std::int64_t left, std::int64_t right) {
    switch (op) {
    case ConditionOp::add:
        return left + right;
    case ConditionOp::subtract:
        return left - right;
    case ConditionOp::bitAnd:
        return left & right;
    case ConditionOp::equal:
        return truth(left == right);
    case ConditionOp::notEqual:
        return truth(left != right);
    case ConditionOp::less:
        return truth(left < right);
    case ConditionOp::lessEqual:
        return truth(left <= right);
    case ConditionOp::greater:
        return truth(left > right);
    case ConditionOp::greaterEqual:
        return truth(left >= right);
    case ConditionOp::allOf:
        return truth(left != 0 && right != 0);
    case ConditionOp::anyOf:
        return truth(left != 0 || right != 0);
    default:
        return 0;
    }
}

// Addresses wrap round the memory, whose size is a power of two.
static_assert((MachineMemory::size() & (MachineMemory::size() - 1)) == 0);

} // namespace

bool holds(const Condition& condition, const Machine& machine) {
    // The parser keeps every condition within this stack; steps put together by hand that
    // would leave it, or leave anything but one value, do not hold.
    std::array<std::int64_t, maxConditionValues> stack;
    std::size_t size = 0;
    for (const ConditionStep& step : condition.steps) {
        switch (step.op) {
        case ConditionOp::number:
        case ConditionOp::field:
            if (size == stack.size() || (step.op == ConditionOp::field && step.read == nullptr)) {
                return false;
            }
            stack[size++] =
                step.op == ConditionOp::number ? step.number : step.read(machine, step.element);
            break;
        case ConditionOp::memoryByte:
            if (size == 0) {
                return false;
            }
            stack[size - 1] = machine.memory[static_cast<std::uint64_t>(stack[size - 1]) &
                                             (MachineMemory::size() - 1)];
            break;
        case ConditionOp::negate:
            if (size == 0) {
                return false;
            }
            stack[size - 1] = truth(stack[size - 1] == 0);
            break;
        default:
            if (size < 2) {
                return false;
            }
            stack[size - 2] = apply(step.op, stack[size - 2], stack[size - 1]);
            size -= 1;
            break;
        }
    }
    return size == 1 && stack[0] != 0;
}

} // namespace tinkerloom
