/*
 * Turns the end state of a run into one line of JSON. Fields are appended to a growing string in
 * the order of the calls, so that order is the output order and the same state gives the same
 * text. Registers, timers and modes come from the machine, the instruction count and stop reason
 * from the run result, and the frame count and picture from the presenter.
 */
#include "tools/runner/machine_state_json.hpp"

#include "core/machine.hpp"
#include "tools/runner/screen_text.hpp"
#include "tools/runner/simulated_run.hpp"
#include "tools/runner/software_presenter.hpp"

#include <string_view>

namespace tinkerloom::runner {

namespace {

// Builds {"name":value,...} in the order the fields are added.
struct JsonObject {
    // Holds the opening brace only; whoever finishes the object has to append the closing one, as
    // machineStateJson does.
    std::string text = "{";

    void key(std::string_view name) {
        // A length of 1 means just the brace is there, so the first field gets no comma and later
        // ones do.
        if (text.size() > 1) {
            text += ',';
        }
        text += '"';
        text += name;
        text += "\":";
    }
    void number(std::string_view name, std::uint64_t value) {
        key(name);
        text += std::to_string(value);
    }
    void string(std::string_view name, std::string_view value) {
        key(name);
        text += '"';
        text += value; // only our own words and hex digits: nothing to escape
        text += '"';
    }
    template <typename Values>
    void numbers(std::string_view name, const Values& values) {
        key(name);
        text += '[';
        bool first = true;
        for (const auto value : values) {
            if (!first) {
                text += ',';
            }
            first = false;
            // The cast makes small integers and flags alike print as plain numbers; a negative
            // element would wrap to a huge value.
            text += std::to_string(static_cast<std::uint64_t>(value));
        }
        text += ']';
    }
};

} // namespace

std::string machineStateJson(const Machine& machine, const SoftwarePresenter& presenter,
                             const RunResult& run) {
    JsonObject json;
    json.number("pc", machine.PC);
    json.number("i", machine.I);
    json.number("sp", machine.SP);
    json.numbers("v", machine.V);
    json.number("delay", machine.delayTimer.load(std::memory_order_relaxed));
    json.number("sound", machine.soundTimer.load(std::memory_order_relaxed));
    json.numbers("stack", machine.stack);
    json.numbers("rpl", machine.rplFlags);
    // Modes go through number() and so appear as integers, not as true or false.
    json.number("hires", machine.hiresMode);
    json.number("extended", machine.extendedMode);
    json.number("mega", machine.megaMode);
    json.numbers("scale", std::array<std::uint8_t, 2>{machine.scaleX, machine.scaleY});
    json.number("spriteWidth", machine.spriteWidth);
    json.number("spriteHeight", machine.spriteHeight);
    json.number("opcode", machine.opcode);
    json.numbers("keys", machine.keys);
    json.number("instructions", run.instructions);
    json.string("stop", stopReasonName(run.stop));
    json.number("frames", presenter.presentCount);
    // The two hashes have different inputs: this one is taken from the machine itself, the next
    // from the frame the presenter holds, so one can change without the other.
    json.string("displayHash", hashText(displayHash(machine)));
    json.string("imageHash", hashText(imageHash(presenter.frame)));
    return json.text + "}\n";
}

} // namespace tinkerloom::runner
