/*
 * Splits a leading --rules option off the command line. The name after it becomes the choice and
 * the remainder goes to rest; a line without the option goes to rest whole, and a missing or
 * unknown name fills error.
 */
#include "app/rules_option.hpp"

namespace tinkerloom {

namespace {

constexpr std::string_view optionName = "--rules";

} // namespace

RulesOption takeRulesOption(std::string_view commandLine) {
    RulesOption option;
    if (!commandLine.starts_with(optionName)) {
        option.rest = commandLine;
        return option;
    }
    std::string_view afterName = commandLine.substr(optionName.size());
    if (!afterName.empty() && afterName.front() != ' ' && afterName.front() != '=') {
        option.rest = commandLine; // a path that merely begins with "--rules"
        return option;
    }
    // Drops exactly one separator, a blank or '='; after a bare "--rules" there is nothing to
    // drop.
    afterName.remove_prefix(afterName.empty() ? 0 : 1);
    // Only the first blank splits, so a path with blanks stays whole: "NAME my game.ch8" leaves
    // "my game.ch8" in rest.
    const std::size_t blank = afterName.find(' ');
    const std::string_view name = afterName.substr(0, blank);
    option.rest =
        blank == std::string_view::npos ? std::string_view() : afterName.substr(blank + 1);
    if (name.empty()) {
        option.error = "--rules needs a NAME, one of: " + rulesChoiceNames();
        return option;
    }
    option.choice = rulesChoiceFromName(name);
    if (!option.choice) {
        option.error = "unknown rule set \"" + std::string(name) +
                       "\" for --rules; NAME is one of: " + rulesChoiceNames();
    }
    return option;
}

} // namespace tinkerloom
