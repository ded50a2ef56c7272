#include "core/instructions.hpp"

namespace tinkerloom {

namespace {
std::uint8_t& flagRegister(Machine& machine) {
    return machine.V[0xF];
}
} // namespace

void loadImmediate(Machine& machine) {
    registerX(machine) = static_cast<std::uint8_t>(opcodeNN(machine));
}

void addImmediate(Machine& machine) {
    registerX(machine) = static_cast<std::uint8_t>(registerX(machine) + opcodeNN(machine));
}

void copyRegister(Machine& machine) {
    registerX(machine) = registerY(machine);
}

void orRegister(Machine& machine) {
    registerX(machine) = static_cast<std::uint8_t>(registerX(machine) | registerY(machine));
}

void andRegister(Machine& machine) {
    registerX(machine) = static_cast<std::uint8_t>(registerX(machine) & registerY(machine));
}

void xorRegister(Machine& machine) {
    registerX(machine) = static_cast<std::uint8_t>(registerX(machine) ^ registerY(machine));
}

// The order of writes below decides the result when X or Y is F: 8XY4 writes the carry
// before the sum; the others write the flag first and then read the registers again.
void addRegister(Machine& machine) {
    const unsigned sum = registerX(machine) + registerY(machine);
    flagRegister(machine) = sum > 0xFF ? 1 : 0;
    registerX(machine) = static_cast<std::uint8_t>(sum);
}

void subtractRegister(Machine& machine) {
    flagRegister(machine) = registerX(machine) >= registerY(machine) ? 1 : 0;
    registerX(machine) = static_cast<std::uint8_t>(registerX(machine) - registerY(machine));
}

void shiftRight(Machine& machine) {
    flagRegister(machine) = registerX(machine) & 0x1;
    registerX(machine) = static_cast<std::uint8_t>(registerX(machine) >> 1);
}

void subtractReversedRegister(Machine& machine) {
    flagRegister(machine) = registerY(machine) >= registerX(machine) ? 1 : 0;
    registerX(machine) = static_cast<std::uint8_t>(registerY(machine) - registerX(machine));
}

void shiftLeft(Machine& machine) {
    flagRegister(machine) = registerX(machine) >> 7;
    registerX(machine) = static_cast<std::uint8_t>(registerX(machine) << 1);
}

// The modulus is 255, so even CXFF never yields 0xFF.
void loadRandom(Machine& machine) {
    registerX(machine) = static_cast<std::uint8_t>((nextRandom(machine) % 255) & opcodeNN(machine));
}

} // namespace tinkerloom
