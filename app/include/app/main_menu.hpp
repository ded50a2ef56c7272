// The command ids of the main window and its menu.
#pragma once

#include "platform/window/menu_template.hpp"

#include <cstdint>

namespace tinkerloom {

inline constexpr std::uint32_t commandOpenRom = 40001;
inline constexpr std::uint32_t commandExit = 40002;
inline constexpr std::uint32_t commandStartStop = 40003;
inline constexpr std::uint32_t commandReset = 40005;
inline constexpr std::uint32_t commandConfig = 40008;
// Run > Rules: "By program", and each rule set at commandRulesFirst plus its place in
// platformTable.
inline constexpr std::uint32_t commandRulesByProgram = 40100;
inline constexpr std::uint32_t commandRulesFirst = 40101;

// File (Open ROM, Exit) and Run (Start/Stop, Reset, separator, the Rules submenu, Config);
// the two run items are grayed until a program has been loaded. Rules holds one radio item
// per rule set and "By program"; the item of the choice a session starts with (By program) is
// checked.
platform::MenuTemplate mainMenu();

} // namespace tinkerloom
