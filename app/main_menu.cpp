#include "app/main_menu.hpp"

#include "core/rule_set.hpp"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom {

namespace {

constexpr const char* rulesSubmenu = "R&ules";

// The label with a mnemonic: its first letter or digit that no item before has taken ('&'
// in the label itself is doubled, so that it shows).
std::string withMnemonic(std::string_view label, std::string& taken) {
    std::string text;
    bool marked = false;
    for (const char character : label) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
        if (!marked && std::isalnum(static_cast<unsigned char>(character)) != 0 &&
            taken.find(upper) == std::string::npos) {
            text += '&';
            taken += upper;
            marked = true;
        }
        text += character;
        if (character == '&') {
            text += '&';
        }
    }
    return text;
}

std::vector<platform::MenuItemTemplate> makeMainMenu() {
    // The texts live as long as the program, as the menu's texts must. B is By program's.
    static std::vector<std::string> labels;
    std::string taken = "B";
    for (const PlatformName& entry : platformNames()) {
        labels.push_back(withMnemonic(entry.label, taken));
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
