// A dialog described by one table, placed in dialog units: a horizontal unit is a quarter of
// the dialog font's average character width, a vertical unit an eighth of its height.
#pragma once

#include <cstdint>
#include <span>

namespace tinkerloom::platform {

enum class ControlKind : std::uint8_t { groupBox, slider, label, checkBox };

struct DialogUnitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct DialogControlTemplate {
    ControlKind kind;
    std::uint32_t id; // 0 for controls nobody addresses
    const char* text; // nullptr for none
    DialogUnitRect placement;
    bool alignRight; // labels only
    bool tabStop;    // takes the keyboard focus
};

struct DialogTemplate {
    const char* title;
    DialogUnitRect placement; // x, y relative to the owner's client area
    int fontPointSize;
    std::span<const DialogControlTemplate> controls; // in tab order
};

} // namespace tinkerloom::platform
