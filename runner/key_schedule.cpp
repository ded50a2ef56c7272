/*
 * Splits each hold into a press and a release, sorts these events by instruction and plays them
 * into the keypad as the run advances. The position in the list only moves forward, so each event
 * is applied once.
 */
#include "key_schedule.hpp"

#include "core/machine.hpp"

#include <algorithm>

namespace tinkerloom::runner {

KeySchedule makeKeySchedule(const std::vector<KeyHold>& holds) {
    KeySchedule schedule;
    for (const KeyHold& hold : holds) {
        schedule.events.push_back({hold.from, hold.key, true});
        schedule.events.push_back({hold.to, hold.key, false});
    }
    // A hold that ends where the next begins gives a release and then a fresh press.
    std::stable_sort(schedule.events.begin(), schedule.events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) {
                         // With holds 10-20 and 20-30 of one key, the release at 20 sorts before
                         // the press at 20, so the count goes 1, 0, 1.
                         if (a.beforeInstruction != b.beforeInstruction) {
                             return a.beforeInstruction < b.beforeInstruction;
                         }
                         return !a.press && b.press;
                     });
    return schedule;
}

bool applyKeyEvents(KeySchedule& schedule, Machine& machine, std::uint64_t executed) {
    bool applied = false;
    while (schedule.nextEvent < schedule.events.size() &&
           schedule.events[schedule.nextEvent].beforeInstruction <= executed) {
        const KeyEvent& event = schedule.events[schedule.nextEvent++];
        // The key indexes 16 counters, so it must be below 16. Each release must come after its
        // own press, or the unsigned count would wrap below zero.
        std::uint32_t& holds = schedule.holdsInForce[event.key];
        if (event.press) {
            ++holds;
            machine.keys[event.key] = 1;
        } else if (--holds == 0) {
            machine.keys[event.key] = 0;
        }
        applied = true;
    }
    return applied;
}

// Releases do not count: when only those remain, the answer is false.
bool keyPressPending(const KeySchedule& schedule) {
    return std::any_of(schedule.events.begin() + static_cast<std::ptrdiff_t>(schedule.nextEvent),
                       schedule.events.end(), [](const KeyEvent& event) { return event.press; });
}

} // namespace tinkerloom::runner
