// The rules in force in the front end: the user's choice (Run > Rules or --rules) applied to
// the program loaded, with what "by program" brings (the table's rate, colours and the title
// bar's program title).
#pragma once

#include "app/application.hpp"
#include "known_programs/rules_choice.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tinkerloom {

// The Rules item of a choice, and the choice of a Rules item (empty for other commands).
std::uint32_t commandForRules(const RulesChoice& choice);
std::optional<RulesChoice> rulesChoiceForCommand(std::uint32_t commandId);

// "Tinkerloom", or "Tinkerloom - TITLE (PLATFORM)" while "by program" runs a known program.
std::string mainWindowTitle(const RulesInForce& inForce, bool programLoaded);

// Makes `choice` the user's choice, checks its item and applies the rules in force. A loaded
// program is reset, so that it runs by the new rules from its start, as after F3.
void chooseRules(Application& app, const RulesChoice& choice);

// Applies the rules, rate, plane colours and window title that the choice gives for the
// program loaded (app.loadedProgram).
void applyRulesInForce(Application& app);

} // namespace tinkerloom
