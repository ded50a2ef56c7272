/*
 * Answers questions about a flat menu table by comparing titles row by row. A radio group is a run
 * of rows, ended by a separator, a plain item or a change of menu or submenu.
 */
#include "platform/window/menu_template.hpp"

#include <string_view>

namespace tinkerloom::platform {

namespace {

// Makes a null title equal to an empty one and compares titles by content, not by pointer.
std::string_view orEmpty(const char* text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

} // namespace

bool sameMenu(const MenuItemTemplate& first, const MenuItemTemplate& second) {
    return orEmpty(first.menuTitle) == orEmpty(second.menuTitle) &&
           orEmpty(first.submenuTitle) == orEmpty(second.submenuTitle);
}

std::vector<std::uint32_t> radioGroupOf(MenuTemplate menu, std::uint32_t commandId) {
    std::vector<std::uint32_t> group;
    bool found = false;
    const MenuItemTemplate* previous = nullptr;
    for (const MenuItemTemplate& item : menu) {
        const bool continues = item.radio && !item.separator && previous != nullptr &&
                               previous->radio && !previous->separator && sameMenu(*previous, item);
        if (!continues) {
            // With radio rows 1, 2, a separator and 3, asking for 1 returns {1, 2} at the
            // separator; asking for 3 drops that run.
            if (found) {
                return group;
            }
            group.clear();
        }
        if (item.radio && !item.separator) {
            group.push_back(item.commandId);
            found = found || item.commandId == commandId;
        }
        previous = &item;
    }
    // A group that reaches the end of the table has no later row to end it.
    return found ? group : std::vector<std::uint32_t>{};
}

} // namespace tinkerloom::platform
