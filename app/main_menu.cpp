#include "app/main_menu.hpp"

#include "core/rule_set.hpp"

#include <string>
#include <vector>

namespace tinkerloom {

namespace {

constexpr const char* rulesSubmenu = "R&ules";

std::vector<platform::MenuItemTemplate> makeMainMenu() {
    // The labels live as long as the program, as the menu's texts must.
    static std::vector<std::string> labels;
    for (const PlatformName& entry : platformNames()) {
        labels.emplace_back(entry.label);
    }
    std::vector<platform::MenuItemTemplate> menu{
        {"&File", "&Open ROM...\tF1", commandOpenRom, false, false},
        {"&File", "&Exit", commandExit, false, false},
        {"&Run", "&Start/Stop\tF2", commandStartStop, true, false},
        {"&Run", "&Reset\tF3", commandReset, true, false},
        {"&Run", "", 0, false, true},
    };
    std::uint32_t command = commandRulesFirst;
    for (const std::string& label : labels) {
        const bool isDefault = command == commandRulesFirst; // platformNames() starts with it
        menu.push_back(
            {"&Run", label.c_str(), command++, false, false, rulesSubmenu, true, isDefault});
    }
    menu.push_back(
        {"&Run", "&By program", commandRulesByProgram, false, false, rulesSubmenu, true, false});
    menu.push_back({"&Run", "&Config...\tF4", commandConfig, false, false});
    return menu;
}

} // namespace

platform::MenuTemplate mainMenu() {
    static const std::vector<platform::MenuItemTemplate> menu = makeMainMenu();
    return menu;
}

} // namespace tinkerloom
