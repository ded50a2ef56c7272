#include "app/main_menu.hpp"

#include "core/platforms.hpp"
#include "known_programs/rules_choice.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace tinkerloom {

namespace {

constexpr const char* rulesSubmenu = "R&ules";

constexpr char upperCase(char character) {
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                                : character;
}

constexpr bool isLetterOrDigit(char character) {
    const char upper = upperCase(character);
    return (upper >= 'A' && upper <= 'Z') || (character >= '0' && character <= '9');
}

// A Rules item's text, with its terminating zero.
using ItemText = std::array<char, 48>;

// Each rule set's label with a mnemonic: its first letter or digit that no item before has
// taken (B is By program's); '&' in the label itself is doubled, so that it shows. Made when
// the program is compiled, so the menu's texts live as long as the program, as they must.
constexpr std::array<ItemText, platformTable.size()> rulesItemTexts = [] {
    std::array<ItemText, platformTable.size()> texts{};
    std::array<bool, 128> taken{};
    taken['B'] = true;
    for (std::size_t k = 0; k < platformTable.size(); ++k) {
        std::size_t length = 0;
        const auto append = [&](char character) {
            if (length + 1 >= texts[k].size()) {
                throw "a platform's label is too long for a Rules item"; // stops the compile
            }
            texts[k][length++] = character;
        };
        bool marked = false;
        for (const char character : platformTable[k].label) {
            const auto upper = static_cast<unsigned char>(upperCase(character));
            if (!marked && isLetterOrDigit(character) && !taken[upper]) {
                append('&');
                taken[upper] = true;
                marked = true;
            }
            append(character);
            if (character == '&') {
                append('&');
            }
        }
    }
    return texts;
}();

constexpr std::size_t itemsBeforeRules = 5;
constexpr std::size_t itemsAfterRules = 2; // By program, Config

// The item of the choice every session starts with is checked.
constexpr RulesChoice startChoice{};

constexpr auto menuItems = [] {
    std::array<platform::MenuItemTemplate,
               itemsBeforeRules + platformTable.size() + itemsAfterRules>
        menu{{
            {"&File", "&Open ROM...\tF1", commandOpenRom, false, false},
            {"&File", "&Exit", commandExit, false, false},
            {"&Run", "&Start/Stop\tF2", commandStartStop, true, false},
            {"&Run", "&Reset\tF3", commandReset, true, false},
            {"&Run", "", 0, false, true},
        }};
    std::size_t next = itemsBeforeRules;
    for (std::size_t k = 0; k < platformTable.size(); ++k) {
        menu[next++] = {.menuTitle = "&Run",
                        .text = rulesItemTexts[k].data(),
                        .commandId = static_cast<std::uint32_t>(commandRulesFirst + k),
                        .grayed = false,
                        .separator = false,
                        .submenuTitle = rulesSubmenu,
                        .radio = true,
                        .checked = !startChoice.byProgram &&
                                   platformTable[k].platform == startChoice.platform};
    }
    menu[next++] = {.menuTitle = "&Run",
                    .text = "&By program",
                    .commandId = commandRulesByProgram,
                    .grayed = false,
                    .separator = false,
                    .submenuTitle = rulesSubmenu,
                    .radio = true,
                    .checked = startChoice.byProgram};
    menu[next++] = {"&Run", "&Config...\tF4", commandConfig, false, false};
    return menu;
}();

} // namespace

platform::MenuTemplate mainMenu() {
    return menuItems;
}

} // namespace tinkerloom
