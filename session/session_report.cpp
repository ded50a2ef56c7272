/*
 * Gathers a session's state into a SessionReport and builds the window title text from its pieces.
 * sessionReport fills the title's program, rules and load failure but leaves its application name
 * as constructed. Neither function changes the session.
 */
#include "display/plane_colours.hpp"
#include "session/program_session.hpp"

namespace tinkerloom {

std::string windowTitleText(const TitlePieces& title) {
    std::string text(title.application);
    // A load failure hides the program: application A, program P and rules R give "A - P (R)", but
    // with failure F the text is "A - F".
    if (!title.loadFailure.empty()) {
        text += " - ";
        text += title.loadFailure;
    } else if (!title.program.empty()) {
        text += " - ";
        text += title.program;
        text += " (";
        text += title.rules;
        text += ')';
    }
    return text;
}

SessionReport sessionReport(const ProgramSession& session) {
    const RulesInForce& inForce = session.inForce;
    SessionReport report;
    report.choice = session.choice;
    report.rules = inForce.rules;
    report.tableRate = inForce.cpuHz;
    report.planeColours = planeColoursFor(inForce.rules.platform, inForce.planeColours);
    report.coloursFromTable = inForce.planeColours.has_value();
    report.programTitle = inForce.programTitle;
    if (session.programLoaded && inForce.programTitle) {
        report.title.program = *inForce.programTitle;
        report.title.rules = platformLabel(inForce.rules.platform);
    }
    report.title.loadFailure = session.loadFailure;
    return report;
}

} // namespace tinkerloom
