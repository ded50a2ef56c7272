// The two fonts every program finds in memory.
#pragma once

#include <array>
#include <cstdint>

namespace tinkerloom {

struct Machine;

// 16 glyphs of 5 rows at address 5 * d.
extern const std::array<std::uint8_t, 80> standardFont;
// 16 glyphs of 10 rows (nine drawn, one blank) at address 80 + 10 * d.
extern const std::array<std::uint8_t, 160> bigFont;

// Copies standardFont to addresses 0 to 79 and bigFont to 80 to 239.
void placeFonts(Machine& machine);

} // namespace tinkerloom
