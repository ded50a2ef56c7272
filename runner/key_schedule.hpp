// The keypad presses and releases of a run's --key holds, in instruction order.
#pragma once

#include "runner/runner_options.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace tinkerloom {
struct Machine;
}

namespace tinkerloom::runner {

inline constexpr std::uint64_t noKeyEvent = std::numeric_limits<std::uint64_t>::max();

struct KeyEvent {
    std::uint64_t beforeInstruction = 0;
    std::uint8_t key = 0;
    bool press = false;
};

struct KeySchedule {
    std::vector<KeyEvent> events; // by instruction; at one instruction releases come first
    std::size_t nextEvent = 0;
    // Holds of each key in force: overlapping holds of one key keep it down until the last
    // of them ends.
    std::array<std::uint32_t, 16> holdsInForce{};
};

KeySchedule makeKeySchedule(const std::vector<KeyHold>& holds);

// The instruction before which the next event happens, or noKeyEvent.
inline std::uint64_t nextKeyEventInstruction(const KeySchedule& schedule) {
    return schedule.nextEvent < schedule.events.size()
               ? schedule.events[schedule.nextEvent].beforeInstruction
               : noKeyEvent;
}

// Applies every event due before instruction `executed` to the machine's keypad, as the
// keyboard does: a press sets the key's state to 1 (also when it is already 1, or when FX0A
// took it meanwhile), a release sets it to 0. Returns whether any event was applied.
bool applyKeyEvents(KeySchedule& schedule, Machine& machine, std::uint64_t executed);

// Whether a press is still to come.
bool keyPressPending(const KeySchedule& schedule);

} // namespace tinkerloom::runner
