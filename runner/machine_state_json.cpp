#include "runner/machine_state_json.hpp"

#include "core/machine.hpp"
#include "core/machine_fields.hpp"
#include "display/software_presenter.hpp"
#include "platform/system/sha1.hpp"
#include "runner/screen_text.hpp"
#include "runner/simulated_run.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>

namespace tinkerloom::runner {

namespace {

// The keys that open the report, in the order they have always had (recorded outputs rely on
// it), with the field each shows; "scale" shows two, as [x, y].
struct EarlierKey {
    std::string_view key;
    std::string_view field;
    std::string_view secondField = {};
};
constexpr EarlierKey earlierKeys[] = {
    {"pc", "PC"},
    {"i", "I"},
    {"sp", "SP"},
    {"v", "V"},
    {"delay", "delayTimer"},
    {"sound", "soundTimer"},
    {"stack", "stack"},
    {"rpl", "rplFlags"},
    {"hires", "hiresMode"},
    {"extended", "extendedMode"},
    {"mega", "megaMode"},
    {"scale", "scaleX", "scaleY"},
    {"spriteWidth", "spriteWidth"},
    {"spriteHeight", "spriteHeight"},
    {"opcode", "opcode"},
    {"keys", "keys"},
};

// The fields of the sections that hold state which the report does not print as they are.
// Memory and display memory are shown by their hashes.
constexpr std::string_view fieldsLeftOut[] = {
    "memory",  // memorySha1
    "display", // displayHash
    // The texels of the frame image still to be redrawn: none once the report is made, since
    // the image is brought up to date first (imageHash shows it).
    "staleImageGroups",
    // A shortcut of drawing, which follows from the display's bytes.
    "uniformGrid",
    // 256 colours of MEGA-CHIP, which the screenshot shows.
    "machinePalette",
};

constexpr bool isEarlierField(std::string_view name) {
    for (const EarlierKey& key : earlierKeys) {
        if (key.field == name || key.secondField == name) {
            return true;
        }
    }
    return false;
}

constexpr bool isLeftOut(std::string_view name) {
    for (std::string_view leftOut : fieldsLeftOut) {
        if (leftOut == name) {
            return true;
        }
    }
    return false;
}

// Every name above is a field of the machine, so that a renamed field cannot drop out unseen.
constexpr bool namesAreMachineFields() {
    for (const EarlierKey& key : earlierKeys) {
        if (!hasMachineField(key.field) ||
            (!key.secondField.empty() && !hasMachineField(key.secondField))) {
            return false;
        }
    }
    for (std::string_view leftOut : fieldsLeftOut) {
        if (!hasMachineField(leftOut)) {
            return false;
        }
    }
    return true;
}
static_assert(namesAreMachineFields(), "a name of --state is no field of machineFields");

// After the hashes the report prints, under its own name and in the list's order, every field
// that holds state and is not printed already or left out above; the pacing's clocks are the
// run's, not the program's.
template <typename Field>
constexpr bool printedUnderOwnName(const Field& field) {
    return holdsState(field.section) && field.section != MachineSection::clocks &&
           !isEarlierField(field.name) && !isLeftOut(field.name);
}

template <typename Value>
inline constexpr bool isNumberArray = false;
template <typename Element, std::size_t count>
inline constexpr bool isNumberArray<std::array<Element, count>> = std::is_integral_v<Element>;

template <typename Value>
nlohmann::ordered_json jsonOf(const Value& value) {
    if constexpr (std::is_same_v<Value, RuleSet>) {
        return std::string(shortName(value.platform));
    } else if constexpr (std::is_enum_v<Value>) {
        return static_cast<std::underlying_type_t<Value>>(value);
    } else if constexpr (std::is_integral_v<Value> || isNumberArray<Value>) {
        return value;
    } else {
        static_assert(!sizeof(Value), "say how --state shows this field, or leave it out");
    }
}

nlohmann::ordered_json jsonOfField(const Machine& machine, std::string_view name) {
    nlohmann::ordered_json json;
    forEachMachineFieldIndex([&](auto index) {
        constexpr auto& field = std::get<index>(machineFields);
        if constexpr (isEarlierField(field.name)) {
            if (field.name == name) {
                json = jsonOf(readField(machine, field));
            }
        }
    });
    return json;
}

// The hexadecimal digits of the SHA-1 of all memory, or "unavailable" when the system cannot
// take a digest.
std::string memorySha1(const Machine& machine) {
    const std::optional<platform::Sha1Digest> digest = platform::sha1Of(
        std::span<const std::uint8_t>(machine.memory.data(), machine.memory.size()));
    if (!digest) {
        return "unavailable";
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : *digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

} // namespace

std::string machineStateJson(const Machine& machine, const SoftwarePresenter& presenter,
                             const RunResult& run,
                             const std::optional<std::string_view>& programTitle) {
    // Ordered: the fields keep the order they are written in, which readers and recorded
    // outputs rely on.
    nlohmann::ordered_json json;
    for (const EarlierKey& key : earlierKeys) {
        if (key.secondField.empty()) {
            json[std::string(key.key)] = jsonOfField(machine, key.field);
        } else {
            json[std::string(key.key)] = nlohmann::ordered_json::array(
                {jsonOfField(machine, key.field), jsonOfField(machine, key.secondField)});
        }
    }
    json["instructions"] = run.instructions;
    json["stop"] = stopName(run);
    json["frames"] = presenter.presentCount;
    json["displayHash"] = hashText(displayHash(machine));
    json["imageHash"] = hashText(imageHash(presenter.frame));
    json["memorySha1"] = memorySha1(machine);
    forEachMachineFieldIndex([&](auto index) {
        constexpr auto& field = std::get<index>(machineFields);
        if constexpr (printedUnderOwnName(field)) {
            json[std::string(field.name)] = jsonOf(readField(machine, field));
        }
    });
    if (programTitle) {
        json["title"] = *programTitle;
    }
    return json.dump() + "\n";
}

} // namespace tinkerloom::runner
