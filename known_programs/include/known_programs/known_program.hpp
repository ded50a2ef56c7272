// The table of known program images, made at build time from the CHIP-8 database that ships
// with Tinkerloom (resources/program-database): an image is known by the SHA-1 of its bytes.
#pragma once

#include "core/rule_set.hpp"
#include "display/plane_colours.hpp"
#include "platform/system/sha1.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tinkerloom {

// The changes an image makes to its platform's rules; an empty field keeps the platform's.
struct QuirkChanges {
    std::optional<bool> shiftReadsVx;
    std::optional<IndexAfterLoadStore> loadStore;
    std::optional<bool> wrapSprites;
    std::optional<bool> jumpWithVx;
    std::optional<bool> waitForDisplay;
    std::optional<bool> logicResetsVf;
};

struct KnownProgram {
    std::string_view title;
    Platform platform; // the first platform the database lists that Tinkerloom has
    QuirkChanges changes;
    std::uint32_t instructionsPerFrame = 0; // at 60 frames a second; 0 when not given
    std::optional<PlaneColours> colours;    // when the database gives all four
};

// The platform's rule set with the image's own changes.
RuleSet ruleSetOf(const KnownProgram& program);

std::optional<KnownProgram> findKnownProgram(const platform::Sha1Digest& digest);
// Takes the image's SHA-1 and looks it up; empty for an unknown image, or when no digest
// could be taken.
std::optional<KnownProgram> findKnownProgram(std::span<const std::uint8_t> image);

} // namespace tinkerloom
