// The program session on a machine drawing into a recording presenter, with real files: a
// failed load changes nothing but the title, "by program" (where a new session starts) brings
// the table's rules, rate, colours and title and a later choice of one rule set takes them away
// again, a new choice applies to the program loaded, and a rate the user sets outlives the
// table's.
#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "display/plane_colours.hpp"
#include "session/program_session.hpp"
#include "tests/support/machine_fixture.hpp"
#include "tests/support/machine_state.hpp"
#include "tests/support/roms.hpp"
#include "tests/support/temporary_folder.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tinkerloom::test {
namespace {

using support::romsFolder;

// XO-CHIP; the table gives 60 instructions a frame and four colours.
const std::filesystem::path sub8 = romsFolder / "schip-programs" / "roms" / "sub8.ch8";
// In order of palette entry, 0 to 3. The tests compare these with the colours the machine holds
// and also with the palette the presenter received.
const PlaneColours sub8Colours{0xFF000000, 0xFFFFFFFF, 0xFFFF6600, 0xFF662200};
// SUPER-CHIP 1.1, 200 instructions a frame, no colours.
const std::filesystem::path knight = romsFolder / "schip-programs" / "roms" / "knight.ch8";
// CHIP-8, neither rate nor colours.
const std::filesystem::path ibmLogo = romsFolder / "chip8-test-suite" / "bin" / "2-ibm-logo.ch8";

// 6001 6102 1204: sets V0 and V1, then jumps to itself.
const std::vector<std::uint8_t> unknownImage = {0x60, 0x01, 0x61, 0x02, 0x12, 0x04};

// The platform here matches what the tests expect for a program the table does not know: under
// this choice it runs with the tinkerloom rules.
constexpr RulesChoice byProgram{true, Platform::tinkerloom};
constexpr RulesChoice oneRuleSet(Platform platform) {
    return RulesChoice{false, platform};
}

// Differs from the table's rates (3600 and 12000) and from the rates the scenarios below set (900
// and 1000), so a wrong rate cannot pass for the right one.
constexpr std::uint32_t usersRate = 700;

// Checks for all the game programs together, so a test that needs one of them is skipped when
// another is missing.
bool romsPresent() {
    return std::filesystem::exists(sub8) && std::filesystem::exists(knight) &&
           std::filesystem::exists(ibmLogo);
}

// The order of the members matters, as they are initialised from top to bottom: the two references
// need onRecorder, and unknownProgram is written into folder. Each test builds its own rig, so no
// session or machine state carries over.
struct SessionRig {
    MachineOnRecorder onRecorder;
    Machine& machine = *onRecorder.machine;
    RecordingPresenter& presenter = *onRecorder.presenter;
    ProgramSession session;
    support::TemporaryFolder folder;
    std::filesystem::path unknownProgram = folder.write("unknown.ch8", unknownImage);

    // The rate is set before any program loads, which gives the session a user's rate to return to
    // once a table's rate no longer applies.
    SessionRig() {
        initialisePacing(machine, 0, 1'000'000'000);
        setCpuRate(machine, usersRate); // as set in Config, or by --rate
    }

    // A failed assertion here leaves only this helper; the calling test carries on with whatever
    // was loaded before. The path check holds the session to reporting the file under the name it
    // was given.
    void load(const std::filesystem::path& path) {
        const LoadResult loaded = loadProgramFile(session, machine, path.string());
        ASSERT_TRUE(loaded) << path << ": " << describeLoadOutcome(loaded.outcome);
        ASSERT_EQ(loaded.path, path.string());
    }
    // The title is worked out from the session alone, so the reason for a failed load must be kept
    // there too.
    std::string title() const { return windowTitleText(sessionReport(session).title); }
    // Palette entries 0 to 3 as the presenter was last given them.
    PlaneColours shownPlaneColours() const {
        // Read from the presenter, not from the machine: planeColours can hold new colours before
        // they are uploaded, and this shows whether they have reached the screen's palette.
        return {presenter.uploadedPalette[0], presenter.uploadedPalette[1],
                presenter.uploadedPalette[2], presenter.uploadedPalette[3]};
    }
};

// Everything of the session, and of the machine beyond its registers and memory, that a load
// can change, with the names of the fields where two differ.
struct Settled {
    // The fields are copies, the session included, so a snapshot keeps its values while the rig
    // goes on changing. The two counters catch what the values alone would miss, such as a reset
    // that presents a blank frame or an upload of the same palette again.
    support::MachineState state;
    RuleSet rules;
    std::uint32_t cpuHz;
    PlaneColours planeColours;
    std::uint64_t presentCount;
    std::uint64_t paletteUploadCount;
    ProgramSession session;
};

Settled settle(SessionRig& rig) {
    // The values are matched to the fields by position. The two counters at the end are of the
    // same type, so swapping them would compile and only mislabel a difference.
    return {support::captureMachineState(rig.machine),
            rig.machine.rules,
            rig.machine.cpuHz,
            rig.machine.planeColours,
            rig.presenter.presentCount,
            rig.presenter.paletteUploadCount,
            rig.session};
}

// Returns the names of what differs, separated by commas, or an empty string when nothing does, so
// that a failed comparison with "" prints the culprits. A new field in Settled or in the session
// goes unnoticed until it gets a line here. The reason for a failed load is not compared, since a
// failed load is meant to change it.
std::string differences(const Settled& one, const Settled& other) {
    std::string names = support::stateDifferences(one.state, other.state);
    const auto note = [&names](bool same, const char* name) {
        if (!same) {
            // The separator goes in only when a name is already there, including one that
            // stateDifferences supplied.
            names += names.empty() ? "" : ", ";
            names += name;
        }
    };
    note(one.rules == other.rules, "rules");
    note(one.cpuHz == other.cpuHz, "cpuHz");
    note(one.planeColours == other.planeColours, "planeColours");
    note(one.presentCount == other.presentCount, "presentCount");
    note(one.paletteUploadCount == other.paletteUploadCount, "paletteUploadCount");
    const ProgramSession& a = one.session;
    const ProgramSession& b = other.session;
    note(a.choice == b.choice, "session.choice");
    note(a.programLoaded == b.programLoaded, "session.programLoaded");
    note(a.programPath == b.programPath, "session.programPath");
    note(a.imageSize == b.imageSize, "session.imageSize");
    // Equal when both are empty or both hold the same title. The first half makes the dereferences
    // valid: once both agree on having a value, a value in one means a value in the other.
    note(a.knownProgram.has_value() == b.knownProgram.has_value() &&
             (!a.knownProgram || a.knownProgram->title == b.knownProgram->title),
         "session.knownProgram");
    note(a.inForce == b.inForce, "session.inForce");
    note(a.rateFromTable == b.rateFromTable, "session.rateFromTable");
    note(a.rateBeforeTable == b.rateBeforeTable, "session.rateBeforeTable");
    return names;
}

TEST(ProgramSession, AFailedLoadLeavesTheRunningProgramAsItWas) {
    // The start without a game program comes first, so it is still tested when the programs are
    // absent; the skip in the second round ends the whole test.
    const struct {
        const char* name;
        bool byProgramWithAKnownProgram; // else the XO-CHIP rules with an unknown program
    } starts[] = {{"XO-CHIP, unknown program", false}, {"by program, Sub-Terr8nia", true}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        if (start.byProgramWithAKnownProgram && !romsPresent()) {
            GTEST_SKIP() << "game programs not found in " << romsFolder;
        }
        SessionRig rig;
        chooseRules(rig.session, rig.machine,
                    start.byProgramWithAKnownProgram ? byProgram : oneRuleSet(Platform::xoChip));
        rig.load(start.byProgramWithAKnownProgram ? sub8 : rig.unknownProgram);
        // Without this the machine would still look freshly loaded, and a failed load that reset
        // it could go unseen in the registers.
        rig.onRecorder.run(40); // the program has moved on from its start
        const Settled before = settle(rig);

        // One byte over the limit. The title test below shows that limit as 33553920 bytes, which
        // is 0x2000000 less the 0x200 in front of the program.
        const std::vector<std::uint8_t> oneByteTooMany(maxProgramSize + 1, 0x12);
        const struct {
            const char* name;
            // A plain function pointer, which a lambda converts to only if it captures nothing;
            // that is why the rig and the large image are passed in as arguments.
            LoadResult (*load)(SessionRig&, const std::vector<std::uint8_t>&);
            LoadOutcome outcome;
        } failures[] = {
            {"no such file",
             [](SessionRig& r, const std::vector<std::uint8_t>&) {
                 // The folder is real but nothing was written under this name, so it is the file
                 // itself that is missing.
                 return loadProgramFile(r.session, r.machine, (r.folder / "missing.ch8").string());
             },
             LoadOutcome::notFound},
            {"a folder",
             [](SessionRig& r, const std::vector<std::uint8_t>&) {
                 return loadProgramFile(r.session, r.machine, r.folder.path().string());
             },
             LoadOutcome::notRegularFile},
            {"no path, only quotes",
             [](SessionRig& r, const std::vector<std::uint8_t>&) {
                 // The argument consists of two quote characters. They are taken off before the
                 // path is judged, which leaves no path at all.
                 return loadProgramFile(r.session, r.machine, "\"\"");
             },
             LoadOutcome::emptyPath},
            {"an image in memory one byte too large",
             [](SessionRig& r, const std::vector<std::uint8_t>& image) {
                 return loadProgramImage(r.session, r.machine, image, "huge.ch8");
             },
             LoadOutcome::tooLarge},
        };
        // All the failures run on the same rig against the same snapshot, so a change made by one
        // of them would also show up in those that follow.
        for (const auto& failure : failures) {
            SCOPED_TRACE(failure.name);
            const LoadResult result = failure.load(rig, oneByteTooMany);
            EXPECT_EQ(result.outcome, failure.outcome) << describeLoadOutcome(result.outcome);
            EXPECT_FALSE(result);
            EXPECT_EQ(differences(before, settle(rig)), "");
        }
    }
}

// The title says why the last load failed, in place of the program's title, until a load
// succeeds or the rules are chosen again; a later failure replaces an earlier one.
TEST(ProgramSession, AFailedLoadShowsInTheTitleUntilALoadSucceedsOrTheRulesAreChosen) {
    if (!romsPresent()) {
        GTEST_SKIP() << "game programs not found in " << romsFolder;
    }
    SessionRig rig;
    chooseRules(rig.session, rig.machine, byProgram);
    // This load fails before any program has been loaded, so there is no earlier title to fall
    // back on.
    EXPECT_FALSE(loadProgramFile(rig.session, rig.machine, rig.folder.path().string()));
    EXPECT_EQ(rig.title(), "Tinkerloom - cannot load \"" + rig.folder.path().filename().string() +
                               "\": not a regular file")
        << "before any program loaded";
    rig.load(sub8);
    EXPECT_EQ(rig.title(), "Tinkerloom - Sub-Terr8nia (XO-CHIP)");
    EXPECT_FALSE(loadProgramFile(rig.session, rig.machine, (rig.folder / "missing.ch8").string()));
    EXPECT_EQ(rig.title(), "Tinkerloom - cannot load \"missing.ch8\": no such file");
    const std::vector<std::uint8_t> oneByteTooMany(maxProgramSize + 1, 0x12);
    // No load succeeds between this failure and the one before it, so the title has to switch from
    // one reason straight to the other.
    EXPECT_FALSE(loadProgramImage(rig.session, rig.machine, oneByteTooMany, "huge.ch8"));
    EXPECT_EQ(rig.title(), "Tinkerloom - cannot load \"huge.ch8\": larger than 33553920 bytes")
        << "the later failure";
    // The choice is the same as before, yet making it again clears the failure. Sub-Terr8nia is
    // still the program loaded, so its title returns.
    chooseRules(rig.session, rig.machine, byProgram);
    EXPECT_EQ(rig.title(), "Tinkerloom - Sub-Terr8nia (XO-CHIP)") << "after a rule choice";
    EXPECT_FALSE(loadProgramFile(rig.session, rig.machine, "\"\""));
    EXPECT_EQ(rig.title(), "Tinkerloom - cannot load \"\": no file named");
    // std::filesystem gives an empty filename for a path that ends in a separator, so shortening
    // it as the other titles do would leave nothing between the quotes.
    const std::string folderWithSeparator = rig.folder.path().string() + "/";
    EXPECT_FALSE(loadProgramFile(rig.session, rig.machine, folderWithSeparator));
    EXPECT_EQ(rig.title(),
              "Tinkerloom - cannot load \"" + folderWithSeparator + "\": not a regular file")
        << "a path that ends in a separator names no file: the whole of it";
    rig.load(rig.unknownProgram);
    EXPECT_EQ(rig.title(), "Tinkerloom") << "after a load";
}

TEST(ProgramSession, ByProgramAppliesTheTablesRateColoursAndTitleAndOneRuleSetRemovesThem) {
    if (!romsPresent()) {
        GTEST_SKIP() << "game programs not found in " << romsFolder;
    }
    // An empty rate or colour means the table gives none, and the checks then expect the user's
    // rate or the standard colours. The table's rates are per second: 60 instructions a frame make
    // 3600, and 200 make 12000.
    const struct {
        const std::filesystem::path& program;
        RuleSet rules;
        std::optional<std::uint32_t> tableRate;
        std::optional<PlaneColours> colours;
        const char* title;
    } cases[] = {
        {sub8, defaultRuleSet(Platform::xoChip), 3600, sub8Colours,
         "Tinkerloom - Sub-Terr8nia (XO-CHIP)"},
        {knight, defaultRuleSet(Platform::superChip11), 12000, std::nullopt,
         "Tinkerloom - Knight (SUPER-CHIP 1.1)"},
        {ibmLogo, defaultRuleSet(Platform::chip8), std::nullopt, std::nullopt,
         "Tinkerloom - CHIP-8 test suite: IBM logo (CHIP-8 (COSMAC VIP))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.filename().string());
        SessionRig rig;
        chooseRules(rig.session, rig.machine, byProgram);
        // Choosing by program has no title to show until a program is there to be looked up.
        EXPECT_EQ(rig.title(), "Tinkerloom") << "nothing loaded yet";
        rig.load(c.program);

        const SessionReport report = sessionReport(rig.session);
        EXPECT_EQ(rig.machine.rules, c.rules);
        EXPECT_EQ(report.rules, c.rules);
        EXPECT_EQ(rig.machine.cpuHz, c.tableRate.value_or(usersRate));
        EXPECT_EQ(report.tableRate, c.tableRate);
        EXPECT_EQ(rig.machine.planeColours, c.colours.value_or(standardPlaneColours));
        EXPECT_EQ(report.planeColours, c.colours.value_or(standardPlaneColours));
        EXPECT_EQ(report.coloursFromTable, c.colours.has_value());
        // Only this case has its palette compared with the table's colours. The dereference relies
        // on the XO-CHIP row having colours, so a new XO-CHIP row without them needs a different
        // check.
        if (c.rules.platform == Platform::xoChip) {
            EXPECT_EQ(rig.shownPlaneColours(), *c.colours) << "the palette shows them at once";
        }
        EXPECT_EQ(rig.title(), c.title);

        // XO-CHIP as the one rule set: its planes are drawn in XO-CHIP's own colours again,
        // whichever colours the program brought, and the rate and title go with them.
        chooseRules(rig.session, rig.machine, oneRuleSet(Platform::xoChip));
        // A fresh report is needed here, since the earlier one was made before the choice and
        // still describes the table's settings.
        const SessionReport after = sessionReport(rig.session);
        EXPECT_EQ(rig.machine.rules, defaultRuleSet(Platform::xoChip));
        EXPECT_EQ(rig.machine.cpuHz, usersRate);
        EXPECT_EQ(after.tableRate, std::nullopt);
        EXPECT_EQ(rig.machine.planeColours, standardPlaneColours);
        EXPECT_EQ(rig.shownPlaneColours(), standardPlaneColours);
        EXPECT_FALSE(after.coloursFromTable);
        EXPECT_EQ(after.programTitle, std::nullopt);
        EXPECT_EQ(after.title, TitlePieces{});
        EXPECT_EQ(rig.title(), "Tinkerloom");
    }
}

// A session that no one has chosen rules for runs by program: the table's rules, rate and
// title for a program it knows, the default rules at the user's rate for any other.
TEST(ProgramSession, ANewSessionRunsByProgram) {
    if (!romsPresent()) {
        GTEST_SKIP() << "game programs not found in " << romsFolder;
    }
    SessionRig rig;
    // No rules are chosen in this test, so this is the value a session starts with.
    EXPECT_EQ(rig.session.choice, byProgram);
    rig.load(sub8);
    EXPECT_EQ(rig.machine.rules, defaultRuleSet(Platform::xoChip));
    EXPECT_EQ(rig.machine.cpuHz, 3600u);
    EXPECT_EQ(rig.shownPlaneColours(), sub8Colours);
    EXPECT_EQ(rig.title(), "Tinkerloom - Sub-Terr8nia (XO-CHIP)");
    // Loading an unknown program straight after a known one checks that no rules, rate, colours or
    // title of the first are left behind.
    rig.load(rig.unknownProgram);
    EXPECT_EQ(rig.machine.rules, defaultRuleSet(Platform::tinkerloom));
    EXPECT_EQ(rig.machine.cpuHz, usersRate);
    EXPECT_EQ(rig.machine.planeColours, standardPlaneColours);
    EXPECT_EQ(rig.title(), "Tinkerloom");
}

TEST(ProgramSession, ANewChoiceAppliesToTheProgramLoadedFromItsStart) {
    SessionRig rig;
    // Before any load the rules take effect, and there is nothing to start again.
    const std::uint64_t presentsBefore = rig.presenter.presentCount;
    chooseRules(rig.session, rig.machine, oneRuleSet(Platform::chip48));
    EXPECT_EQ(rig.machine.rules, defaultRuleSet(Platform::chip48));
    EXPECT_EQ(rig.presenter.presentCount, presentsBefore) << "no reset without a program";
    // Restarting reports false when no program is loaded, and the unchanged count shows that it
    // did not reset the machine on the way.
    EXPECT_FALSE(restartProgram(rig.session, rig.machine));
    EXPECT_EQ(rig.presenter.presentCount, presentsBefore);

    rig.load(rig.unknownProgram);
    EXPECT_EQ(rig.machine.rules, defaultRuleSet(Platform::chip48)) << "the choice holds";
    // Neighbouring choices lead to different rules, starting from CHIP-48, so each round can tell
    // that its choice took effect. The last one leaves the tinkerloom rules in force, which the
    // restart at the end relies on.
    const RulesChoice choices[] = {oneRuleSet(Platform::superChip10), byProgram,
                                   oneRuleSet(Platform::xoChip), oneRuleSet(Platform::tinkerloom)};
    for (const RulesChoice& choice : choices) {
        SCOPED_TRACE(std::string(platformLabel(choice.platform)) +
                     (choice.byProgram ? ", by program" : ""));
        // The program sets V1 to 2 and then loops. Checking that value first gives the later check
        // for 0 its meaning: it proves a reset and not merely a program that did not run.
        rig.onRecorder.run(3);
        ASSERT_EQ(rig.machine.V[1], 2) << "the program ran";
        const std::uint64_t presents = rig.presenter.presentCount;
        chooseRules(rig.session, rig.machine, choice);
        EXPECT_EQ(rig.session.choice, choice);
        EXPECT_EQ(rig.machine.rules,
                  defaultRuleSet(choice.byProgram ? Platform::tinkerloom : choice.platform));
        EXPECT_EQ(rig.machine.PC, programStart);
        EXPECT_EQ(rig.machine.V[1], 0) << "reset";
        // Exactly one more frame is allowed, so a choice that reset the machine twice would fail
        // here.
        EXPECT_EQ(rig.presenter.presentCount, presents + 1) << "the reset's blank frame";
        // The image in memory must survive the reset, because the program is to start again
        // without being loaded again.
        EXPECT_TRUE(std::equal(unknownImage.begin(), unknownImage.end(),
                               rig.machine.memory.begin() + programStart))
            << "still loaded";
    }

    rig.onRecorder.run(3);
    EXPECT_TRUE(restartProgram(rig.session, rig.machine));
    EXPECT_EQ(rig.machine.PC, programStart);
    EXPECT_EQ(rig.machine.V[1], 0);
    EXPECT_EQ(rig.machine.rules, defaultRuleSet(Platform::tinkerloom)) << "the rules stay";
}

TEST(ProgramSession, ChoosingByProgramAgainBringsTheTablesChoiceBackForTheProgramLoaded) {
    if (!romsPresent()) {
        GTEST_SKIP() << "game programs not found in " << romsFolder;
    }
    SessionRig rig;
    chooseRules(rig.session, rig.machine, byProgram);
    rig.load(sub8);
    // One rule set hides the table's title but does not make the session forget which program it
    // has. The second choice by program brings everything back without another load.
    chooseRules(rig.session, rig.machine, oneRuleSet(Platform::chip8));
    EXPECT_EQ(rig.title(), "Tinkerloom");
    chooseRules(rig.session, rig.machine, byProgram);
    EXPECT_EQ(rig.machine.rules, defaultRuleSet(Platform::xoChip));
    EXPECT_EQ(rig.machine.cpuHz, 3600u);
    EXPECT_EQ(rig.shownPlaneColours(), sub8Colours);
    EXPECT_EQ(rig.title(), "Tinkerloom - Sub-Terr8nia (XO-CHIP)");
}

// The rate the table sets goes back to the user's when the rules in force give none, unless the
// user has set another rate since; a rate equal to the table's cannot be told from it.
TEST(ProgramSession, ARateTheUserSetsOutlivesTheTablesAndTheTablesGoesBack) {
    if (!romsPresent()) {
        GTEST_SKIP() << "game programs not found in " << romsFolder;
    }
    enum class Act : std::uint8_t {
        loadSub8,
        loadKnight,
        loadUnknown,
        chooseChip8,
        chooseByProgram
    };
    struct Step {
        Act act;
        std::optional<std::uint32_t> usersRateAfter; // the user sets it after the step
        std::uint32_t expectedRate;                  // before the user's
    };
    // The cases turn on which rate is remembered. Loading Sub-Terr8nia and then Knight must keep
    // 700 as the rate to return to, not the 3600 in force in between. If the user sets 1000 over
    // the 3600, later loads return to 1000. If the user sets 3600 itself, nothing distinguishes it
    // from the table's, so 700 comes back.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } scenarios[] = {
        {"an unknown program gives the rate back",
         {{Act::loadSub8, {}, 3600}, {Act::loadUnknown, {}, usersRate}}},
        {"a rate set after the table's stays",
         {{Act::loadSub8, 1000, 3600},
          {Act::loadUnknown, {}, 1000},
          {Act::loadSub8, {}, 3600},
          {Act::loadUnknown, {}, 1000}}},
        {"a rate set to the table's own counts as the table's",
         {{Act::loadSub8, 3600, 3600}, {Act::loadUnknown, {}, usersRate}}},
        {"one table rate after another, then the user's",
         {{Act::loadSub8, {}, 3600},
          {Act::loadKnight, {}, 12000},
          {Act::loadUnknown, {}, usersRate}}},
        {"one rule set gives it back, by program takes it again",
         {{Act::loadKnight, {}, 12000},
          {Act::chooseChip8, {}, usersRate},
          {Act::chooseByProgram, {}, 12000},
          {Act::chooseChip8, {}, usersRate}}},
        {"a rate set under one rule set is the one by program gives back",
         {{Act::loadKnight, {}, 12000},
          {Act::chooseChip8, 900, usersRate},
          {Act::chooseByProgram, {}, 12000},
          {Act::loadUnknown, {}, 900}}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        SessionRig rig;
        chooseRules(rig.session, rig.machine, byProgram);
        int index = 0;
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            switch (step.act) {
            case Act::loadSub8:
                rig.load(sub8);
                break;
            case Act::loadKnight:
                rig.load(knight);
                break;
            case Act::loadUnknown:
                rig.load(rig.unknownProgram);
                break;
            case Act::chooseChip8:
                chooseRules(rig.session, rig.machine, oneRuleSet(Platform::chip8));
                break;
            case Act::chooseByProgram:
                chooseRules(rig.session, rig.machine, byProgram);
                break;
            }
            // Checked before the user's rate is applied, so each expected rate is the result of
            // the step alone.
            EXPECT_EQ(rig.machine.cpuHz, step.expectedRate);
            if (step.usersRateAfter) {
                // This changes only the machine. The session is not told, so it has to notice the
                // user's rate by finding a rate that differs from the table's.
                setCpuRate(rig.machine, *step.usersRateAfter); // as the Config dialog does
            }
        }
    }
}

TEST(ProgramSession, AnImageInMemoryLoadsUnderItsNameAndIsLookedUpAsAFileIs) {
    SessionRig rig;
    chooseRules(rig.session, rig.machine, byProgram);
    // The name is only a label here: no file called "dropped" exists, and the session still
    // records it as the program's path.
    const LoadResult loaded = loadProgramImage(rig.session, rig.machine, unknownImage, "dropped");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.path, "dropped");
    EXPECT_EQ(loaded.imageSize, unknownImage.size());
    EXPECT_TRUE(rig.session.programLoaded);
    EXPECT_EQ(rig.session.programPath, "dropped");
    EXPECT_EQ(rig.session.imageSize, unknownImage.size());
    EXPECT_FALSE(rig.session.knownProgram.has_value());
    EXPECT_EQ(rig.machine.PC, programStart);
    // Returns instead of skipping, because the checks above needed no game programs and their
    // result should still count as a pass.
    if (!romsPresent()) {
        return;
    }
    const std::vector<std::uint8_t> image = support::readFileBytes(knight);
    // Loaded over the unknown program, so the title and rate checked below must come from looking
    // up this image.
    ASSERT_TRUE(loadProgramImage(rig.session, rig.machine, image, "knight"));
    ASSERT_TRUE(rig.session.knownProgram.has_value());
    EXPECT_EQ(rig.session.knownProgram->title, "Knight");
    EXPECT_EQ(rig.machine.cpuHz, 12000u);
}

} // namespace
} // namespace tinkerloom::test
