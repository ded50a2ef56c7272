/*
 * Turns a rules name into a choice, and a choice plus the loaded program's table entry into the
 * rules in force. A fixed platform ignores the entry altogether, so rate, colours and title stay
 * empty.
 */
#include "known_programs/rules_choice.hpp"

namespace tinkerloom {

namespace {

constexpr std::uint32_t framesPerSecond = 60;

} // namespace

std::optional<RulesChoice> rulesChoiceFromName(std::string_view name) {
    if (name == byProgramName) {
        // The platform is not read when choosing by program, but it still takes part in comparing
        // choices.
        return RulesChoice{true, Platform::tinkerloom};
    }
    if (const std::optional<Platform> platform = platformFromShortName(name)) {
        return RulesChoice{false, *platform};
    }
    return std::nullopt;
}

std::string rulesChoiceNames() {
    std::string names;
    for (const PlatformName& entry : platformNames()) {
        names += entry.shortName;
        names += ", ";
    }
    names += byProgramName;
    return names;
}

RulesInForce resolveRules(const RulesChoice& choice, const std::optional<KnownProgram>& program) {
    RulesInForce inForce;
    if (!choice.byProgram) {
        inForce.rules = defaultRuleSet(choice.platform);
        return inForce;
    }
    if (!program) {
        inForce.rules = defaultRuleSet(Platform::tinkerloom);
        return inForce;
    }
    inForce.rules = ruleSetOf(*program);
    if (program->instructionsPerFrame > 0) {
        // 15 instructions per frame give 900 Hz; a count of 0 leaves the rate empty.
        inForce.cpuHz = program->instructionsPerFrame * framesPerSecond;
    }
    // Colours listed for any other platform are dropped.
    if (program->platform == Platform::xoChip) {
        inForce.planeColours = program->colours;
    }
    inForce.programTitle = program->title;
    return inForce;
}

} // namespace tinkerloom
