// The command line's "--rules NAME" (or "--rules=NAME"), which comes before the program's
// path: NAME is a rule set's short name or "by-program".
#pragma once

#include "known_programs/rules_choice.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tinkerloom {

struct RulesOption {
    std::optional<RulesChoice> choice; // when the option was given with a good NAME
    std::string_view rest;             // the command line after the option: the path
    std::string error;                 // a usage error in one line; empty when none
};

// Takes the option off the front of the command line; a command line without it is all rest.
RulesOption takeRulesOption(std::string_view commandLine);

} // namespace tinkerloom
