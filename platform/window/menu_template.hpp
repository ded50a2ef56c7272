// A menu bar described by one table: each row is an item of the menu named in its first
// column, in order; menus appear in the order of their first rows.
#pragma once

#include <cstdint>
#include <span>

namespace tinkerloom::platform {

struct MenuItemTemplate {
    const char* menuTitle; // "&File"; '&' marks the mnemonic
    const char* text;      // "&Open ROM...\tF1": the key name after the tab is only shown
    std::uint32_t commandId;
    bool grayed;    // initially disabled
    bool separator; // a separator line; text and commandId are unused
};

using MenuTemplate = std::span<const MenuItemTemplate>;

} // namespace tinkerloom::platform
