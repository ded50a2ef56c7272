// One program session: the program image loaded into a machine, the user's choice of rules,
// and what that choice comes to for the program (the rule set, and by program the table's
// instruction rate, plane colours and title), applied to the machine in one place. Every front
// end drives its machine through one: the desktop program and tinkerloom-run.
//
// The session knows no window: a front end shows what sessionReport says.
#pragma once

#include "core/load_program.hpp"
#include "known_programs/known_program.hpp"
#include "known_programs/rules_choice.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tinkerloom {

struct Machine;

struct ProgramSession {
    // The rules the user chose (by program until then): they hold across loads until chosen
    // again.
    RulesChoice choice{};

    // A program image has been loaded at least once; never cleared. Where the last one came
    // from (the path as opened, or the name it was handed over with) and its size.
    bool programLoaded = false;
    std::string programPath;
    std::size_t imageSize = 0;
    // The table's entry for the image loaded last, when the table knows it.
    std::optional<KnownProgram> knownProgram;

    // What the choice gave for that program when it was applied last.
    RulesInForce inForce{};
    // The instruction rate "by program" set from the table, and the one it replaced, which
    // comes back when the rules no longer give a rate (unless the user has set another since:
    // a rate the machine runs at that is not the table's is the user's, and stays).
    std::optional<std::uint32_t> rateFromTable;
    std::uint32_t rateBeforeTable = 0;

    // Why the last load failed, in brief (formatLoadFailureBriefly, with the file's own name),
    // for the title: kept until a load succeeds or the rules are chosen again, else empty.
    std::string loadFailure;
};

// Reads the program image at `path` (surrounding double quotes stripped) and, once the whole
// file has been read, loads it as loadProgramImage does. On any failure the machine is left
// exactly as it was, the session too but for noting why in loadFailure, and the result says
// why.
LoadResult loadProgramFile(ProgramSession& session, Machine& machine, std::string_view path);

// Places `image` in memory from 0x200, looks it up in the table of known programs, applies the
// rules in force for it and resets the machine, so that it runs from its start. `name` stands
// for it in the result and the session. An image larger than maxProgramSize is refused
// (tooLarge), leaving the machine and the session as they were but for loadFailure.
LoadResult loadProgramImage(ProgramSession& session, Machine& machine,
                            std::span<const std::uint8_t> image, std::string_view name);

// Makes `choice` the session's and applies what it gives for the program loaded (or, before
// any load, for none). A loaded program is reset, so that it runs by the new rules from its
// start.
void chooseRules(ProgramSession& session, Machine& machine, const RulesChoice& choice);

// Starts the program loaded again from its beginning (as Reset does); the rules, rate and
// colours in force stay. Before any load there is nothing to restart: false, nothing changed.
bool restartProgram(const ProgramSession& session, Machine& machine);

// The name at the head of every window title.
inline constexpr std::string_view applicationName = "Tinkerloom";

// A window title in its pieces: the application's name, and while "by program" runs a program
// the table knows, its title and the label of the rules it runs by (both empty otherwise);
// after a failed load, why it failed, which the title then shows in their place.
struct TitlePieces {
    std::string_view application = applicationName;
    std::string_view program;
    std::string_view rules;
    std::string_view loadFailure;

    friend bool operator==(const TitlePieces&, const TitlePieces&) = default;
};

// "Tinkerloom", "Tinkerloom - TITLE (RULES)" when there is a program title, or
// "Tinkerloom - FAILURE" (cannot load "x.ch8": not a regular file) after a failed load.
std::string windowTitleText(const TitlePieces& title);

// What is in force, as the front ends show it.
struct SessionReport {
    RulesChoice choice;
    RuleSet rules;
    // The rate the table gives for the program, by program, where it gives one.
    std::optional<std::uint32_t> tableRate;
    // The plane colours in force: the table's, by program, or the rule set's own (the standard
    // ones for a rule set without plane colours, which then leaves the palette alone).
    PlaneColours planeColours{};
    bool coloursFromTable = false;
    // The table's title of the program, by program, for a program it knows.
    std::optional<std::string_view> programTitle;
    TitlePieces title;
};

SessionReport sessionReport(const ProgramSession& session);

} // namespace tinkerloom
