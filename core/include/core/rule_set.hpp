// Rule sets: the instruction set of one platform together with its answers to the points on
// which CHIP-8 interpreters disagree. The default platform's is the behaviour every program
// gets unless the user chooses otherwise; the others follow the machines the programs were
// written for (core/platforms.hpp).
#pragma once

#include "core/platforms.hpp"

namespace tinkerloom {

struct Machine;

struct RuleSet {
    Platform platform = defaultPlatform;
    Quirks quirks = platformRow(defaultPlatform).quirks;

    friend bool operator==(const RuleSet&, const RuleSet&) = default;
};

// The platform with its own answers to every difference.
constexpr RuleSet defaultRuleSet(Platform platform) {
    return RuleSet{platform, platformRow(platform).quirks};
}

// Makes `rules` the machine's rules from the next instruction on: fills the dispatch tables
// for them and keeps them in Machine::rules, where reset and loading leave them.
void applyRuleSet(Machine& machine, const RuleSet& rules);

} // namespace tinkerloom
