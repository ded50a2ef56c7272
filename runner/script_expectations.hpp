// The expectations of a script, each compared with the machine and the screen as they are now.
// A failing one says what it expected and what it saw; one of the screen also writes the
// screen beside the expected file (NAME.actual.png or NAME.actual.txt), so that it can be
// looked at, or taken as the expected file once it is right.
#pragma once

#include "debugger/condition.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom {
struct Machine;
class SoftwarePresenter;
} // namespace tinkerloom

namespace tinkerloom::runner {

struct Outcome {
    bool held = true;
    std::string report;        // when it failed: what it expected and what it saw
    bool outputFailed = false; // the actual screen could not be written (said in `report`)
};

// The condition with every comparison's operands as they are on the machine now, in
// hexadecimal: "0xF == 0x10 && 0x300 == 0x300" for `V3 == 0x10 && I == 0x300`.
std::string conditionAsSeen(const Condition& condition, const Machine& machine);

Outcome compareCondition(const Condition& condition, const Machine& machine);

// The picture shown against the PNG `path`, at the scale its size gives (256 x 192 times 1 to
// 16).
Outcome comparePicture(const SoftwarePresenter& presenter, const std::string& path);

// The display as --ascii prints it against the text file `path` (line ends of "\r\n" too).
Outcome compareScreenText(const Machine& machine, const std::string& path);

Outcome compareMemory(const Machine& machine, std::uint32_t address,
                      const std::vector<std::uint8_t>& bytes);

// How many different colours the picture shown has.
Outcome compareColours(const SoftwarePresenter& presenter, std::uint32_t colours);

// "shots/title.png" -> "shots/title.actual.png".
std::string actualPathBeside(const std::string& expected);

// Writes `text` whole or not at all (see file_replacement.hpp). False, with `reason`, when it
// cannot.
bool writeTextFile(const std::string& path, std::string_view text, std::string& reason);

} // namespace tinkerloom::runner
