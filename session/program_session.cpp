#include "session/program_session.hpp"

#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "display/plane_colours.hpp"
#include "platform/system/utf8_path.hpp"
#include "session/program_file.hpp"

#include <utility>

namespace tinkerloom {

namespace {

// A rate the table set goes back to the one before, unless the user has moved it since.
void giveBackTableRate(ProgramSession& session, Machine& machine) {
    if (session.rateFromTable && machine.cpuHz == *session.rateFromTable) {
        setCpuRate(machine, session.rateBeforeTable);
    }
    session.rateFromTable.reset();
}

// The rules, plane colours and rate that the choice gives for the program loaded. The colours
// are set every time, the rule set's own when the choice gives none, so that no program's colours
// outlive the choice that brought them.
void applyRulesInForce(ProgramSession& session, Machine& machine) {
    session.inForce = resolveRules(session.choice, session.knownProgram);
    applyRuleSet(machine, session.inForce.rules);
    setPlaneColours(machine, session.inForce.planeColours);
    giveBackTableRate(session, machine);
    if (session.inForce.cpuHz) {
        session.rateBeforeTable = machine.cpuHz;
        session.rateFromTable = *session.inForce.cpuHz;
        setCpuRate(machine, *session.inForce.cpuHz);
    }
}

// Why a load failed, for the title: the file by its own name, or by the whole path when that
// names no file (it ends in a separator, or is empty).
std::string briefLoadFailure(const LoadResult& result) {
    const std::string name = platform::utf8FromPath(platform::pathFromUtf8(result.path).filename());
    return formatLoadFailureBriefly(name.empty() ? result.path : name, result.outcome);
}

} // namespace

LoadResult loadProgramFile(ProgramSession& session, Machine& machine, std::string_view path) {
    ProgramFile file = readProgramFile(path);
    if (!file.result) {
        session.loadFailure = briefLoadFailure(file.result);
        return std::move(file.result);
    }
    return loadProgramImage(session, machine, file.image, file.result.path);
}

LoadResult loadProgramImage(ProgramSession& session, Machine& machine,
                            std::span<const std::uint8_t> image, std::string_view name) {
    if (image.size() > maxProgramSize) {
        LoadResult refused{LoadOutcome::tooLarge, std::string(name)};
        session.loadFailure = briefLoadFailure(refused);
        return refused;
    }
    session.loadFailure.clear();
    placeProgramImage(machine, image);
    session.programLoaded = true;
    session.programPath = name;
    session.imageSize = image.size();
    session.knownProgram = findKnownProgram(image);
    applyRulesInForce(session, machine);
    reset(machine);
    return LoadResult{LoadOutcome::loaded, std::string(name), image.size()};
}

void chooseRules(ProgramSession& session, Machine& machine, const RulesChoice& choice) {
    session.choice = choice;
    session.loadFailure.clear();
    applyRulesInForce(session, machine);
    if (session.programLoaded) {
        reset(machine);
    }
}

bool restartProgram(const ProgramSession& session, Machine& machine) {
    if (!session.programLoaded) {
        return false;
    }
    reset(machine);
    return true;
}

} // namespace tinkerloom
