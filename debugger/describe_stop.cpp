/*
 * Turns a stop reason into one line of text. The reason holds only indexes into the breakpoint and
 * watchpoint lists, so `settings` must be those the stop was found with, or the text names the
 * wrong entry.
 */
#include "debugger/stops.hpp"

#include <cstdio>

namespace tinkerloom {

namespace {

std::string hexAddress(std::uint32_t address) {
    // Short addresses are padded to three digits and longer ones kept whole: 5 gives "0x005".
    // Eight digits, the prefix and the terminator need 11 characters.
    char text[16];
    std::snprintf(text, sizeof text, "0x%03X", unsigned{address});
    return text;
}

} // namespace

std::string describeStop(const StopReason& reason, const StopSettings& settings) {
    const std::string at = hexAddress(reason.address);
    switch (reason.kind) {
    case StopKind::reached:
        return "reached " + at;
    case StopKind::breakpoint:
        return "breakpoint at " + at;
    case StopKind::condition: {
        const std::vector<Breakpoint>& breakpoints = settings.breakpoints;
        // The bound is tested before the entry is touched; an index outside the list or a
        // breakpoint without a condition gives "?".
        const bool known = reason.index < breakpoints.size() && breakpoints[reason.index].condition;
        return "condition " + (known ? breakpoints[reason.index].condition->text : "?") + " at " +
               at;
    }
    case StopKind::watchpoint: {
        std::string text = "watchpoint ";
        if (reason.index < settings.watchpoints.size()) {
            const Watchpoint& watch = settings.watchpoints[reason.index];
            text += hexAddress(watch.first);
            // A range reads "watchpoint 0x300 to 0x30F: 0x304 written at 0x210", while a single
            // address is named once.
            if (watch.last != watch.first) {
                text += " to " + hexAddress(watch.last);
            }
            text += ": ";
        }
        return text + hexAddress(reason.written) + " written at " + at;
    }
    case StopKind::fault:
        return "fault " + (reason.fault ? describeFault(*reason.fault) : "at " + at);
    case StopKind::instructionLimit:
        return "instruction limit after " + std::to_string(reason.executed) + " instructions at " +
               at;
    case StopKind::noCallOpen:
        return "no call to step out of at " + at;
    }
    return "stopped at " + at;
}

} // namespace tinkerloom
