// The platforms: one row each, saying everything Tinkerloom knows about the machine a program
// was written for (its names, its ids in the program database, its answers to the points on
// which interpreters disagree, its instructions and what its display and memory are). Code
// elsewhere asks a row about a capability ("has it drawing planes?"), never which platform it
// is. Adding a platform is adding a row here (see README.md, "Adding a platform").
//
// known_programs/generate_table.py reads `.platform` and `.databaseIds` of every row, and
// databasePlatformsNotRun, from this file's text: keep each written out as it is.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tinkerloom {

// A row's place in platformTable.
enum class Platform : std::uint8_t {
    tinkerloom,
    chip8,
    modernChip8,
    chip48,
    superChip10,
    superChip11,
    superChipLegacy,
    megaChip,
    xoChip,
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

// The instructions a platform has beyond the original interpreter's. applyRuleSet builds the
// dispatch tables from these; it refuses, when it is compiled, a combination it has no
// handlers for.
struct InstructionSet {
    // MEGA-CHIP's 0NNN group (0010, 0011, 01NN to 04NN), its sprites and its 24-bit FX1E, with
    // all that SUPER-CHIP 1.1 has besides: the dispatch tables as fillDispatchTables leaves
    // them, but for FX29 and 1NNN, which glyphFromLowNibble and hiresJump may change. The
    // other fields below then say what those tables hold.
    bool megaChip = false;
    bool hiresJump = false;         // 1260 executed from 0x200 enters the 64 x 64 mode
    bool extendedMode = false;      // 00FD halts, 00FE and 00FF leave and enter 128 x 64
    bool scrolls = false;           // 00CN, 00FB and 00FC
    bool bigFont = false;           // FX30 points I at a big glyph
    std::uint8_t flagRegisters = 0; // FX75 and FX85 save and restore up to this many (8 or 16)
    bool longIndexLoad = false;     // F000 NNNN, which the skips step over whole
    bool registerRanges = false;    // 5XY2 and 5XY3 store and load VX to VY
    bool audioPattern = false;      // F002 and FX3A
    // FX29 points at the glyph of VX's low four bits (0x1A: the glyph A), as every original
    // interpreter does; the default takes all eight (VX * 5, past the font for VX > 15).
    bool glyphFromLowNibble = false;
    // DXY0 draws nothing and sets VF to 0, as the COSMAC VIP's interpreter (which draws N rows)
    // does; elsewhere it draws 16 rows. A draw that waits for the display still waits.
    bool zeroRowSpriteDrawsNothing = false;
    friend bool operator==(const InstructionSet&, const InstructionSet&) = default;
};

// Packed colours 0xAARRGGBB of palette entries 0 to 3: no plane lit, the first, the second,
// both.
using PlaneColours = std::array<std::uint32_t, 4>;

// The plane colours of a program that brings none: the two plain colours of the other modes
// for no plane and the first, then two of our own.
inline constexpr PlaneColours standardPlaneColours{0xFF6D8F78u, 0xFF2B446Du, 0xFFC8553Du,
                                                   0xFFF2D0A4u};

struct PlatformRow {
    Platform platform;
    std::string_view shortName; // on the command line: "chip8", "xo-chip", ...
    std::string_view label;     // in the menu and in titles: "CHIP-8 (COSMAC VIP)", ...
    // The program database's ids of the platform (an empty one is none); a program listed for
    // one of them runs by this row.
    std::array<std::string_view, 2> databaseIds{};
    Quirks quirks{};
    InstructionSet instructions{};
    std::uint8_t drawingPlanes = 1; // 2: FN01 selects the planes, which draw, clear and scroll
    // Palette entries 0 to 3 while the row's rules are in force, unless the program brings its
    // own; empty for a platform whose palette is the default's.
    std::optional<PlaneColours> planeColours{};
    std::uint32_t memorySize = 0x2000000;  // bytes, 32 MiB
    std::uint16_t programStart = 0x200;    // load address, PC and I after reset
    std::uint16_t standardFontAddress = 0; // its 16 glyphs of 5 rows
    std::uint16_t bigFontAddress = 80;     // its 16 glyphs of 10 rows
    // The bytes a program could reach on the machine the platform was made for: 4 KiB on the
    // COSMAC VIP and the HP 48, 64 KiB for XO-CHIP's 16-bit I, 16 MiB for MEGA-CHIP's 24-bit
    // one. Tinkerloom's memory is larger, and an access past these still reaches it; the fault
    // checks (core/faults.hpp) report it.
    std::uint32_t addressableBytes = 0x1000;
};

namespace platform_rows {

// Tinkerloom's own answers, the defaults of Quirks: SUPER-CHIP's shifts and loads, wrapping
// sprites, BNNN + V0.
inline constexpr Quirks tinkerloomQuirks{};

// CHIP-48's answers, which SUPER-CHIP 1.0 kept.
inline constexpr Quirks chip48Quirks{
    .shiftReadsVx = true,
    .loadStore = IndexAfterLoadStore::plusX,
    .wrapSprites = false,
    .jumpWithVx = true,
    .waitForDisplay = false,
    .logicResetsVf = false,
    .flagBeforeResult = false,
    .waitOnlyInLores = false,
};

// SUPER-CHIP 1.1's answers, which MEGA-CHIP kept.
inline constexpr Quirks superChip11Quirks{
    .shiftReadsVx = true,
    .loadStore = IndexAfterLoadStore::unchanged,
    .wrapSprites = false,
    .jumpWithVx = true,
    .waitForDisplay = false,
    .logicResetsVf = false,
    .flagBeforeResult = false,
    .waitOnlyInLores = false,
};

inline constexpr InstructionSet megaChipInstructions{
    .megaChip = true,
    .hiresJump = true,
    .extendedMode = true,
    .scrolls = true,
    .bigFont = true,
    .flagRegisters = 8,
};

// MEGA-CHIP's instructions as the platform has them: the default's but for FX29, and without
// the 64 x 64 entry, as SUPER-CHIP 1.1 (on which it builds) has none.
inline constexpr InstructionSet megaChipPlatformInstructions{
    .megaChip = true,
    .hiresJump = false,
    .extendedMode = true,
    .scrolls = true,
    .bigFont = true,
    .flagRegisters = 8,
    .glyphFromLowNibble = true,
};

inline constexpr InstructionSet chip8Instructions{.hiresJump = true, .glyphFromLowNibble = true};

inline constexpr InstructionSet cosmacVipInstructions{
    .hiresJump = true,
    .glyphFromLowNibble = true,
    .zeroRowSpriteDrawsNothing = true,
};

inline constexpr InstructionSet superChip10Instructions{
    .extendedMode = true,
    .bigFont = true,
    .flagRegisters = 8,
    .glyphFromLowNibble = true,
};

inline constexpr InstructionSet superChip11Instructions{
    .extendedMode = true,
    .scrolls = true,
    .bigFont = true,
    .flagRegisters = 8,
    .glyphFromLowNibble = true,
};

inline constexpr InstructionSet xoChipInstructions{
    .extendedMode = true,
    .scrolls = true,
    .bigFont = true,
    .flagRegisters = 16,
    .longIndexLoad = true,
    .registerRanges = true,
    .audioPattern = true,
    .glyphFromLowNibble = true,
};

} // namespace platform_rows

// Every platform, the default first, in the order the menu lists them.
inline constexpr std::array<PlatformRow, 9> platformTable{{
    {
        .platform = Platform::tinkerloom,
        .shortName = "tinkerloom",
        .label = "Tinkerloom",
        .databaseIds = {},
        .quirks = platform_rows::tinkerloomQuirks,
        .instructions = platform_rows::megaChipInstructions,
        .addressableBytes = 0x1000000,
    },
    {
        .platform = Platform::chip8,
        .shortName = "chip8",
        .label = "CHIP-8 (COSMAC VIP)",
        .databaseIds = {"originalChip8", "hybridVIP"},
        .quirks =
            {
                .shiftReadsVx = false,
                .loadStore = IndexAfterLoadStore::plusXPlusOne,
                .wrapSprites = false,
                .jumpWithVx = false,
                .waitForDisplay = true,
                .logicResetsVf = true,
                .flagBeforeResult = false,
                .waitOnlyInLores = false,
            },
        .instructions = platform_rows::cosmacVipInstructions,
    },
    {
        .platform = Platform::modernChip8,
        .shortName = "modern-chip8",
        .label = "Modern CHIP-8",
        .databaseIds = {"modernChip8"},
        .quirks =
            {
                .shiftReadsVx = false,
                .loadStore = IndexAfterLoadStore::plusXPlusOne,
                .wrapSprites = false,
                .jumpWithVx = false,
                .waitForDisplay = false,
                .logicResetsVf = false,
                .flagBeforeResult = false,
                .waitOnlyInLores = false,
            },
        .instructions = platform_rows::chip8Instructions,
    },
    {
        .platform = Platform::chip48,
        .shortName = "chip48",
        .label = "CHIP-48",
        .databaseIds = {"chip48"},
        .quirks = platform_rows::chip48Quirks,
        .instructions = platform_rows::chip8Instructions,
    },
    {
        .platform = Platform::superChip10,
        .shortName = "superchip-1.0",
        .label = "SUPER-CHIP 1.0",
        .databaseIds = {"superchip1"},
        .quirks = platform_rows::chip48Quirks,
        .instructions = platform_rows::superChip10Instructions,
    },
    {
        .platform = Platform::superChip11,
        .shortName = "superchip-1.1",
        .label = "SUPER-CHIP 1.1",
        .databaseIds = {"superchip"},
        .quirks = platform_rows::superChip11Quirks,
        .instructions = platform_rows::superChip11Instructions,
    },
    // SUPER-CHIP 1.1 as the HP 48 ran it: its interpreter drew a 64 x 32 sprite only after the
    // display interrupt.
    {
        .platform = Platform::superChipLegacy,
        .shortName = "superchip-legacy",
        .label = "SUPER-CHIP 1.1 (HP 48)",
        .databaseIds = {},
        .quirks =
            {
                .shiftReadsVx = true,
                .loadStore = IndexAfterLoadStore::unchanged,
                .wrapSprites = false,
                .jumpWithVx = true,
                .waitForDisplay = true,
                .logicResetsVf = false,
                .flagBeforeResult = false,
                .waitOnlyInLores = true,
            },
        .instructions = platform_rows::superChip11Instructions,
    },
    // MEGA-CHIP with SUPER-CHIP 1.1's answers, on which it builds.
    {
        .platform = Platform::megaChip,
        .shortName = "megachip",
        .label = "MEGA-CHIP",
        .databaseIds = {"megachip8"},
        .quirks = platform_rows::superChip11Quirks,
        .instructions = platform_rows::megaChipPlatformInstructions,
        .addressableBytes = 0x1000000,
    },
    {
        .platform = Platform::xoChip,
        .shortName = "xo-chip",
        .label = "XO-CHIP",
        .databaseIds = {"xochip"},
        .quirks =
            {
                .shiftReadsVx = false,
                .loadStore = IndexAfterLoadStore::plusXPlusOne,
                .wrapSprites = true,
                .jumpWithVx = false,
                .waitForDisplay = false,
                .logicResetsVf = false,
                .flagBeforeResult = false,
                .waitOnlyInLores = false,
            },
        .instructions = platform_rows::xoChipInstructions,
        .drawingPlanes = 2,
        .planeColours = standardPlaneColours,
        .addressableBytes = 0x10000,
    },
}};

// The program database's platforms that no row runs: CHIP-8X adds instructions Tinkerloom does
// not have, so a program listed for it runs by the next platform it lists.
inline constexpr std::array<std::string_view, 1> databasePlatformsNotRun{"chip8x"};

static_assert(
    [] {
        for (std::size_t k = 0; k < platformTable.size(); ++k) {
            if (static_cast<std::size_t>(platformTable[k].platform) != k) {
                return false;
            }
        }
        return true;
    }(),
    "each row of platformTable sits at the place its Platform names");

constexpr const PlatformRow& platformRow(Platform platform) {
    return platformTable[static_cast<std::size_t>(platform)];
}

// The rule set every program gets unless the user chooses another.
inline constexpr Platform defaultPlatform = platformTable.front().platform;

// The most drawing planes any platform has: the display engine draws up to this many.
inline constexpr unsigned maxDrawingPlanes =
    std::ranges::max_element(platformTable, {}, &PlatformRow::drawingPlanes)->drawingPlanes;

// The questions code asks of a platform.
constexpr bool hasMegaChip(Platform platform) {
    return platformRow(platform).instructions.megaChip;
}
constexpr bool hasDrawingPlanes(Platform platform) {
    return platformRow(platform).drawingPlanes > 1;
}
constexpr bool hasPlaneColours(Platform platform) {
    return platformRow(platform).planeColours.has_value();
}

constexpr std::string_view shortName(Platform platform) {
    return platformRow(platform).shortName;
}
constexpr std::string_view platformLabel(Platform platform) {
    return platformRow(platform).label;
}
constexpr std::optional<Platform> platformFromShortName(std::string_view name) {
    for (const PlatformRow& row : platformTable) {
        if (row.shortName == name) {
            return row.platform;
        }
    }
    return std::nullopt;
}

} // namespace tinkerloom
