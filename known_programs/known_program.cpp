/*
 * Identifies a program image by the SHA-1 of its bytes and works out the rules it runs by. The
 * lookup from bytes takes the digest and hands it to the lookup by digest, which searches the
 * sorted table. The entry found can then be turned into a rule set: the platform's defaults,
 * overridden by the entry's own changes.
 */
#include "known_programs/known_program.hpp"

#include "known_programs/known_program_table.hpp"

#include <algorithm>

namespace tinkerloom {

namespace {

template <typename T>
void changeIfGiven(T& rule, const std::optional<T>& change) {
    // Tests whether a value is present, not what it is: a given false still replaces a platform's
    // true.
    if (change) {
        rule = *change;
    }
}

} // namespace

RuleSet ruleSetOf(const KnownProgram& program) {
    RuleSet rules = defaultRuleSet(program.platform);
    const QuirkChanges& changes = program.changes;
    changeIfGiven(rules.quirks.shiftReadsVx, changes.shiftReadsVx);
    changeIfGiven(rules.quirks.loadStore, changes.loadStore);
    changeIfGiven(rules.quirks.wrapSprites, changes.wrapSprites);
    changeIfGiven(rules.quirks.jumpWithVx, changes.jumpWithVx);
    changeIfGiven(rules.quirks.waitForDisplay, changes.waitForDisplay);
    changeIfGiven(rules.quirks.logicResetsVf, changes.logicResetsVf);
    return rules;
}

std::optional<KnownProgram> findKnownProgram(const platform::Sha1Digest& digest) {
    const std::span<const KnownProgramEntry> entries = knownProgramEntries();
    const auto found =
        std::lower_bound(entries.begin(), entries.end(), digest,
                         [](const KnownProgramEntry& entry, const platform::Sha1Digest& wanted) {
                             return entry.sha1 < wanted;
                         });
    // The search stops at the first entry not below the digest, which for an unknown image is the
    // next larger one or the end, so equality is checked too.
    if (found == entries.end() || found->sha1 != digest) {
        return std::nullopt;
    }
    return found->program;
}

std::optional<KnownProgram> findKnownProgram(std::span<const std::uint8_t> image) {
    const std::optional<platform::Sha1Digest> digest = platform::sha1Of(image);
    if (!digest) {
        return std::nullopt;
    }
    return findKnownProgram(*digest);
}

} // namespace tinkerloom
