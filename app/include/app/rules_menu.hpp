// Run > Rules and --rules in the front end: the user's choice made the session's
// (session/program_session.hpp), its radio item, and the title bar's program title that
// "by program" brings.
#pragma once

#include "app/application.hpp"
#include "known_programs/rules_choice.hpp"

#include <cstdint>
#include <optional>

namespace tinkerloom {

// The Rules item of a choice, and the choice of a Rules item (empty for other commands).
std::uint32_t commandForRules(const RulesChoice& choice);
std::optional<RulesChoice> rulesChoiceForCommand(std::uint32_t commandId);

// Makes `choice` the session's, which applies the rules in force and resets a loaded program
// (so that it runs by the new rules from its start, as after F3), checks its item and shows
// the title.
void chooseRules(Application& app, const RulesChoice& choice);

// Shows what the session has in force in the main window's title: "Tinkerloom", or
// "Tinkerloom - TITLE (RULES)" while "by program" runs a known program; when app.reportsInWindow,
// "Tinkerloom - cannot load "x.ch8": REASON" after a failed load, until the next load or rule
// choice.
void showRulesInForce(Application& app);

} // namespace tinkerloom
