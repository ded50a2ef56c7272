// A machine on a recording presenter, with helpers to place words and describe the state.
#pragma once

#include "core/machine.hpp"
#include "testing/recording_presenter.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace tinkerloom::test {

inline std::int64_t fixedCalendarSeconds() {
    return 1700000000;
}

struct MachineOnRecorder {
    std::unique_ptr<RecordingPresenter> presenter = std::make_unique<RecordingPresenter>();
    std::unique_ptr<Machine> machine = std::make_unique<Machine>(presenter->frame, *presenter);

    MachineOnRecorder() {
        machine->calendarClock = &fixedCalendarSeconds;
        reset(*machine);
    }

    // Stores big-endian words from `address` on.
    void placeWords(std::uint32_t address, std::initializer_list<std::uint16_t> words) {
        for (std::uint16_t word : words) {
            machine->memory[address] = static_cast<std::uint8_t>(word >> 8);
            machine->memory[(address + 1) & 0x1FFFFFF] = static_cast<std::uint8_t>(word);
            address += 2;
        }
    }

    void run(int instructions) {
        for (int k = 0; k < instructions; ++k) {
            executeInstruction(*machine);
        }
    }
};

// Registers, pointers, modes and timers on one line each, for failure messages.
std::string describeMachine(const Machine& machine);

// '#' where the top-left display byte of a logical pixel of the mode in force is non-zero.
std::string displayAsText(const Machine& machine);

} // namespace tinkerloom::test
