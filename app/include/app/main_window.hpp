// The main window: its description, its procedure, the keypad keys of the PC keyboard,
// loading programs from the Open ROM dialog and from dropped files.
#pragma once

#include "app/application.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tinkerloom {

inline constexpr int mainWindowOuterWidth = 640;
inline constexpr int mainWindowOuterHeight = 480;

// "Tinkerloom", 640 x 480 outer size, with the main menu.
platform::MainWindowDescription mainWindowDescription();

// Handles every message of the main window and returns 0:
// size re-creates the device objects (once they exist) and, like paint, shows the last
// presented picture again; close and Exit quit, keys go to the function keys and the keypad,
// commands open, start/stop, reset, choose the rules and configure, a drop loads its first
// file.
std::intptr_t mainWindowProc(Application& app, const platform::Message& message);

// The keypad key (0 to 15) that a PC key stands for: 1 2 3 4 / Q W E R / A S D F / Z X C V
// give 1 2 3 C / 4 5 6 D / 7 8 9 E / A 0 B F. Empty for every other key, whatever its low byte.
std::optional<std::uint8_t> keypadKeyFor(platform::KeyCode key);

// Sets the keypad key that `key` stands for to `pressed` (1 or 0); other keys are ignored.
void setKeyState(Machine& machine, std::uint8_t pressed, platform::KeyCode key);

// Loads a program image into the session (which looks it up in the table of known programs,
// applies the rules in force for it and resets the machine). On success the run items are
// enabled, the program runs, the title shows what is in force and its folder is remembered
// for the Open ROM dialog; on failure one line goes to app.errors, the title shows the failure
// when app.reportsInWindow, and nothing else changes.
// Returns whether it loaded.
bool loadProgramAndRun(Application& app, std::string_view path);

} // namespace tinkerloom
