// Rule sets: the instruction set of one platform together with its answers to the points on
// which CHIP-8 interpreters disagree. The default, `Platform::tinkerloom`, is the behaviour
// every program gets unless the user chooses otherwise; the others follow the machines the
// programs were written for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tinkerloom {

struct Machine;

enum class Platform : std::uint8_t {
    tinkerloom,      // the default: SUPER-CHIP shifts and loads, wrapping sprites, BNNN + V0
    chip8,           // the COSMAC VIP's original interpreter
    modernChip8,     // CHIP-8 as most later interpreters run it
    chip48,          // CHIP-48 on the HP 48
    superChip10,     // SUPER-CHIP 1.0
    superChip11,     // SUPER-CHIP 1.1
    superChipLegacy, // SUPER-CHIP 1.1 as the HP 48 ran it: lores draws wait for the display
    megaChip,        // MEGA-CHIP, as the default runs it
    xoChip,          // XO-CHIP
};

// How FX55 and FX65 leave I.
enum class IndexAfterLoadStore : std::uint8_t {
    plusXPlusOne, // I += X + 1
    plusX,        // I += X
    unchanged,
};

// The answers to the known differences between interpreters.
struct Quirks {
    bool shiftReadsVx = true; // 8XY6 / 8XYE shift VX (true) or shift VY into VX (false)
    IndexAfterLoadStore loadStore = IndexAfterLoadStore::unchanged;
    bool wrapSprites = true;     // sprites wrap at the edges (true) or are clipped (false)
    bool jumpWithVx = false;     // BXNN jumps to XNN + VX (true) or BNNN to NNN + V0 (false)
    bool waitForDisplay = false; // a draw waits for the next 60 Hz display interrupt
    bool logicResetsVf = false;  // 8XY1, 8XY2 and 8XY3 set VF to 0
    // 8XY4 to 8XYE write the flag before the result (true: with X = F the result is left in
    // VF) or after it (false: the flag is left in VF, as on every real platform).
    bool flagBeforeResult = true;
    // With waitForDisplay: only a draw in the 64 x 32 modes waits, not one in the 128 x 64.
    bool waitOnlyInLores = false;

    friend bool operator==(const Quirks&, const Quirks&) = default;
};

struct RuleSet {
    Platform platform = Platform::tinkerloom;
    Quirks quirks{};

    friend bool operator==(const RuleSet&, const RuleSet&) = default;
};

struct PlatformName {
    Platform platform;
    std::string_view shortName; // on the command line: "chip8", "xo-chip", ...
    std::string_view label;     // in the menu and in titles: "CHIP-8 (COSMAC VIP)", ...
};

// Every platform, the default first, in the order the menu lists them.
std::span<const PlatformName> platformNames();
std::string_view shortName(Platform platform);
std::string_view platformLabel(Platform platform);
std::optional<Platform> platformFromShortName(std::string_view name);

// The platform with its own answers to every difference.
RuleSet defaultRuleSet(Platform platform);

// Makes `rules` the machine's rules from the next instruction on: fills the dispatch tables
// for them and keeps them in Machine::rules, where reset and loading leave them.
void applyRuleSet(Machine& machine, const RuleSet& rules);

} // namespace tinkerloom
