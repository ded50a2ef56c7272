#include "core/instructions.hpp"

namespace tinkerloom {

// xorshift64*: fast, never zero once seeded, and plenty for CXNN.
std::uint32_t nextRandom(Machine& machine) {
    std::uint64_t state = machine.randomState;
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    machine.randomState = state;
    // The high bits of the product are the well-mixed ones.
    return static_cast<std::uint32_t>((state * 0x2545F4914F6CDD1DULL) >> 33);
}

void seedRandom(Machine& machine, std::int64_t seed) {
    // splitmix64 spreads nearby seeds (consecutive seconds) apart and never yields a zero
    // state for xorshift.
    std::uint64_t mixed = static_cast<std::uint64_t>(seed) + 0x9E3779B97F4A7C15ULL;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
    mixed ^= mixed >> 31;
    machine.randomState = mixed != 0 ? mixed : 0x9E3779B97F4A7C15ULL;
}

} // namespace tinkerloom
