#include "app/rules_menu.hpp"

#include "app/main_menu.hpp"
#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "display/plane_colours.hpp"

namespace tinkerloom {

namespace {

constexpr const char* applicationTitle = "Tinkerloom";

// A rate the table set goes back to the one before, unless the user has moved it since.
void giveBackTableRate(Application& app) {
    if (app.rateFromTable && app.machine->cpuHz == *app.rateFromTable) {
        setCpuRate(*app.machine, app.rateBeforeTable);
    }
    app.rateFromTable.reset();
}

} // namespace

std::uint32_t commandForRules(const RulesChoice& choice) {
    if (choice.byProgram) {
        return commandRulesByProgram;
    }
    std::uint32_t command = commandRulesFirst;
    for (const PlatformRow& row : platformTable) {
        if (row.platform == choice.platform) {
            return command;
        }
        ++command;
    }
    return commandRulesFirst;
}

std::optional<RulesChoice> rulesChoiceForCommand(std::uint32_t commandId) {
    if (commandId == commandRulesByProgram) {
        return RulesChoice{true, defaultPlatform};
    }
    if (commandId >= commandRulesFirst && commandId - commandRulesFirst < platformTable.size()) {
        return RulesChoice{false, platformTable[commandId - commandRulesFirst].platform};
    }
    return std::nullopt;
}

std::string mainWindowTitle(const RulesInForce& inForce, bool programLoaded) {
    std::string title = applicationTitle;
    if (programLoaded && inForce.programTitle) {
        title += " - ";
        title += *inForce.programTitle;
        title += " (";
        title += platformLabel(inForce.rules.platform);
        title += ')';
    }
    return title;
}

void chooseRules(Application& app, const RulesChoice& choice) {
    app.rulesChoice = choice;
    app.windows->checkMenuRadioItem(app.mainWindow, commandForRules(choice));
    applyRulesInForce(app);
    if (app.romLoaded == 1) {
        reset(*app.machine);
    }
}

void applyRulesInForce(Application& app) {
    const RulesInForce inForce = resolveRules(app.rulesChoice, app.loadedProgram);
    Machine& machine = *app.machine;
    applyRuleSet(machine, inForce.rules);
    setPlaneColours(machine, inForce.planeColours);
    giveBackTableRate(app);
    if (inForce.cpuHz) {
        app.rateBeforeTable = machine.cpuHz;
        app.rateFromTable = *inForce.cpuHz;
        setCpuRate(machine, *inForce.cpuHz);
    }
    app.windows->setWindowTitle(app.mainWindow, mainWindowTitle(inForce, app.romLoaded == 1));
}

} // namespace tinkerloom
