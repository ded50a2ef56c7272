/*
 * Carries a choice of rules between the menu and the session: an item's command id is
 * commandRulesFirst plus the row of its platform in platformTable, and the two conversions here
 * must keep to the order in which the menu lists the rows.
 */
#include "app/rules_menu.hpp"

#include "app/main_menu.hpp"

namespace tinkerloom {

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
    // The lower bound comes first because the subtraction is unsigned and would wrap for a smaller
    // id.
    if (commandId >= commandRulesFirst && commandId - commandRulesFirst < platformTable.size()) {
        return RulesChoice{false, platformTable[commandId - commandRulesFirst].platform};
    }
    return std::nullopt;
}

void chooseRules(Application& app, const RulesChoice& choice) {
    // The session changes first, as the title is read back from its report.
    chooseRules(app.session, *app.machine, choice);
    app.windows->checkMenuRadioItem(app.mainWindow, commandForRules(choice));
    showRulesInForce(app);
}

void showRulesInForce(Application& app) {
    TitlePieces title = sessionReport(app.session).title;
    if (!app.reportsInWindow) {
        title.loadFailure = {}; // standard error has said it where the user looks
    }
    app.windows->setWindowTitle(app.mainWindow, windowTitleText(title));
}

} // namespace tinkerloom
