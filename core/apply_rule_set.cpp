#include "core/machine.hpp"
#include "core/rule_set.hpp"

namespace tinkerloom {

// Placeholder until the handlers of each rule set exist: keeps the choice, runs the default.
void applyRuleSet(Machine& machine, const RuleSet& rules) {
    machine.rules = rules;
}

} // namespace tinkerloom
