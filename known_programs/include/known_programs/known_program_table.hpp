// The generated table behind findKnownProgram.
#pragma once

#include "known_programs/known_program.hpp"

#include <span>

namespace tinkerloom {

struct KnownProgramEntry {
    platform::Sha1Digest sha1;
    KnownProgram program;
};

// Every entry, sorted by SHA-1.
std::span<const KnownProgramEntry> knownProgramEntries();

} // namespace tinkerloom
