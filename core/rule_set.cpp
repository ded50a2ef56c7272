/*
 * Ties each platform to its names and its default rules. One constant table serves lookups in both
 * directions, from platform to text by position and from text to platform by search, and is also
 * what callers get when they list the platforms. The quirks do not come from the table: a switch
 * on the platform fills them in.
 */
#include "core/rule_set.hpp"

#include <array>

namespace tinkerloom {

namespace {

// Two lookups use the enumerator's value as an index here, so the rows must keep the order of
// Platform; a misplaced row would give another platform's name without any error.
constexpr std::array<PlatformName, 9> names{{
    {Platform::tinkerloom, "tinkerloom", "Tinkerloom"},
    {Platform::chip8, "chip8", "CHIP-8 (COSMAC VIP)"},
    {Platform::modernChip8, "modern-chip8", "Modern CHIP-8"},
    {Platform::chip48, "chip48", "CHIP-48"},
    {Platform::superChip10, "superchip-1.0", "SUPER-CHIP 1.0"},
    {Platform::superChip11, "superchip-1.1", "SUPER-CHIP 1.1"},
    {Platform::superChipLegacy, "superchip-legacy", "SUPER-CHIP 1.1 (HP 48)"},
    {Platform::megaChip, "megachip", "MEGA-CHIP"},
    {Platform::xoChip, "xo-chip", "XO-CHIP"},
}};

} // namespace

std::span<const PlatformName> platformNames() {
    return names;
}

std::string_view shortName(Platform platform) {
    return names[static_cast<std::size_t>(platform)].shortName;
}

std::string_view platformLabel(Platform platform) {
    return names[static_cast<std::size_t>(platform)].label;
}

// The match is exact and case-sensitive, on the short name alone: "xo-chip" is found, the label
// "XO-CHIP" gives nullopt.
std::optional<Platform> platformFromShortName(std::string_view name) {
    for (const PlatformName& entry : names) {
        if (entry.shortName == name) {
            return entry.platform;
        }
    }
    return std::nullopt;
}

RuleSet defaultRuleSet(Platform platform) {
    using enum IndexAfterLoadStore;
    RuleSet rules{platform, {}};
    // The lists below fill Quirks by position, so reordering its members would silently change
    // what every list means.
    Quirks& q = rules.quirks;
    switch (platform) {
    case Platform::tinkerloom:
    case Platform::megaChip:
        break; // the defaults of Quirks
    case Platform::chip8:
        q = {false, plusXPlusOne, false, false, true, true, false};
        break;
    case Platform::modernChip8:
        q = {false, plusXPlusOne, false, false, false, false, false};
        break;
    case Platform::chip48:
    case Platform::superChip10:
        q = {true, plusX, false, true, false, false, false};
        break;
    case Platform::superChip11:
        q = {true, unchanged, false, true, false, false, false};
        break;
    case Platform::superChipLegacy:
        // The HP 48's interpreter drew a lores sprite only after the display interrupt.
        q = {true, unchanged, false, true, true, false, false, true};
        break;
    case Platform::xoChip:
        q = {false, plusXPlusOne, true, false, false, false, false};
        break;
    }
    return rules;
}

} // namespace tinkerloom
