// A menu bar described by one table: each row is an item of the menu named in its first
// column, in order; menus appear in the order of their first rows. A row may put its item in
// a submenu of that menu, which appears where its first row is. Consecutive radio items of
// one menu or submenu form a group, of which one is checked at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tinkerloom::platform {

struct MenuItemTemplate {
    const char* menuTitle; // "&File"; '&' marks the mnemonic
    const char* text;      // "&Open ROM...\tF1": the key name after the tab is only shown
    std::uint32_t commandId;
    bool grayed;                        // initially disabled
    bool separator;                     // a separator line; text and commandId are unused
    const char* submenuTitle = nullptr; // "R&ules": the item is in this submenu of the menu
    bool radio = false;                 // a radio item of its group
    bool checked = false;               // initially checked (the one of its group)
};

using MenuTemplate = std::span<const MenuItemTemplate>;

// Whether two rows are in the same menu or submenu.
bool sameMenu(const MenuItemTemplate& first, const MenuItemTemplate& second);

// The command ids of the radio group the item belongs to, in the table's order; empty when
// it is not a radio item of the menu.
std::vector<std::uint32_t> radioGroupOf(MenuTemplate menu, std::uint32_t commandId);

} // namespace tinkerloom::platform
