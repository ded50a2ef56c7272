// The user's choice of rules and what it comes to for the program loaded: one rule set for
// every program, or "by program", where a known image runs by the table's rules, at its rate
// and in its colours, and an unknown one by the default rules.
#pragma once

#include "core/rule_set.hpp"
#include "display/plane_colours.hpp"
#include "known_programs/known_program.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tinkerloom {

// Made with no values, it is the choice every front end starts with: by program, since a
// program the table knows runs as meant only by its own platform's rules (most XO-CHIP
// programs draw garbage by any other), and an unknown one still runs by the default rules.
struct RulesChoice {
    bool byProgram = true;
    Platform platform = defaultPlatform; // the rule set when not by program

    friend bool operator==(const RulesChoice&, const RulesChoice&) = default;
};

inline constexpr std::string_view byProgramName = "by-program";

// A rule set's short name, or "by-program"; empty for any other name.
std::optional<RulesChoice> rulesChoiceFromName(std::string_view name);
// Every name rulesChoiceFromName takes, separated by ", ": for usage errors.
std::string rulesChoiceNames();
// What --rules NAME does, for a usage text: "run by the rule set NAME: tinkerloom, chip8, ...,
// or by-program (the default)" and then `byProgramMeaning`, in lines of at most `width`
// columns broken at blanks: the first goes on after the option's name, which takes `indent`
// columns, and the others start after `indent` blanks. Ends with a newline.
std::string rulesOptionHelp(std::string_view byProgramMeaning, std::size_t indent,
                            std::size_t width);

struct RulesInForce {
    RuleSet rules;
    // Only by program, for a known image: the instruction rate the table gives (its
    // instructions per frame times 60), its plane colours where its platform has them, and its
    // title.
    std::optional<std::uint32_t> cpuHz;
    std::optional<PlaneColours> planeColours;
    std::optional<std::string_view> programTitle;

    friend bool operator==(const RulesInForce&, const RulesInForce&) = default;
};

// `program` is the table's entry for the image loaded, if it has one.
RulesInForce resolveRules(const RulesChoice& choice, const std::optional<KnownProgram>& program);

} // namespace tinkerloom
