/*
 * Copies the registers, modes, timers and run counts into one ordered JSON object and prints it on
 * a single line. It only reads the machine and the presenter, and takes its hashes from the
 * display and the last frame image.
 */
#include "runner/machine_state_json.hpp"

#include "core/machine.hpp"
#include "display/software_presenter.hpp"
#include "runner/screen_text.hpp"
#include "runner/simulated_run.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace tinkerloom::runner {

std::string machineStateJson(const Machine& machine, const SoftwarePresenter& presenter,
                             const RunResult& run, bool namingRules,
                             const std::optional<std::string>& programTitle) {
    // Ordered: the fields keep the order they are written in, which readers and recorded
    // outputs rely on.
    nlohmann::ordered_json json;
    json["pc"] = machine.PC;
    json["i"] = machine.I;
    json["sp"] = machine.SP;
    json["v"] = machine.V;
    // A relaxed load orders nothing against the other fields, so a consistent report needs the
    // machine to be at rest.
    json["delay"] = machine.delayTimer.load(std::memory_order_relaxed);
    json["sound"] = machine.soundTimer.load(std::memory_order_relaxed);
    json["stack"] = machine.stack;
    json["rpl"] = machine.rplFlags;
    json["hires"] = machine.hiresMode;
    json["extended"] = machine.extendedMode;
    json["mega"] = machine.megaMode;
    json["scale"] = std::array<std::uint8_t, 2>{machine.scaleX, machine.scaleY};
    json["spriteWidth"] = machine.spriteWidth;
    json["spriteHeight"] = machine.spriteHeight;
    json["opcode"] = machine.opcode;
    json["keys"] = machine.keys;
    json["instructions"] = run.instructions;
    json["stop"] = stopReasonName(run.stop);
    json["frames"] = presenter.presentCount;
    // Text, because readers that hold JSON numbers as doubles are exact only up to 2^53.
    json["displayHash"] = hashText(displayHash(machine));
    json["imageHash"] = hashText(imageHash(presenter.frame));
    // The optional fields come last, so the part before them is the same with or without them.
    if (namingRules) {
        json["rules"] = std::string(shortName(machine.rules.platform));
    }
    if (programTitle) {
        json["title"] = *programTitle;
    }
    // dump throws when a string, such as the title, is not valid UTF-8.
    return json.dump() + "\n";
}

} // namespace tinkerloom::runner
