// The command ids of the main window and its menu.
#pragma once

#include "platform/window/menu_template.hpp"

#include <array>
#include <cstdint>

namespace tinkerloom {

inline constexpr std::uint32_t commandOpenRom = 40001;
inline constexpr std::uint32_t commandExit = 40002;
inline constexpr std::uint32_t commandStartStop = 40003;
inline constexpr std::uint32_t commandReset = 40005;
inline constexpr std::uint32_t commandConfig = 40008;

// File (Open ROM, Exit) and Run (Start/Stop, Reset, separator, Config); the two run items
// are grayed until a program has been loaded.
extern const std::array<platform::MenuItemTemplate, 6> mainMenu;

} // namespace tinkerloom
