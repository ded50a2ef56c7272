// Run > Rules and --rules on the fake window system: the radio items, the rules the machine
// runs by across loads, what "by program" takes from the table (rules, rate, title) and gives
// back for an unknown program, and the reset that lets a running program start over by the
// new rules.
#include "app/command_line.hpp"
#include "app/main_menu.hpp"
#include "app/main_window.hpp"
#include "app/rules_menu.hpp"
#include "app/rules_option.hpp"
#include "app_fixture.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace tinkerloom::test {
namespace {

// The path is a macro supplied by the build. The programs may be absent, so tests that load them
// ask romsPresent() first and skip if need be.
const std::filesystem::path romsFolder = TINKERLOOM_ROMS_DIR;

// The table knows this program as CHIP-8 but gives no rate for it, while sub8 has one. The pair
// covers both cases.
std::string ibmLogo() {
    return (romsFolder / "chip8-test-suite" / "bin" / "2-ibm-logo.ch8").string();
}
// XO-CHIP, 60 instructions a frame.
std::string sub8() {
    return (romsFolder / "schip-programs" / "roms" / "sub8.ch8").string();
}

bool romsPresent() {
    return std::filesystem::exists(ibmLogo()) && std::filesystem::exists(sub8());
}

// Sets V0 to 1 at 0x200, then jumps at 0x202 to itself, so it idles harmlessly. The table has no
// entry for it, which makes it the fallback case for "by program".
const std::vector<std::uint8_t> unknownProgram = {0x60, 0x01, 0x12, 0x02};

struct RulesFixture {
    FakeApplication fake;
    support::TemporaryFolder folder;

    std::string title() const { return fake.windows.windowTitle(fake.app.mainWindow); }
    // Collects the whole list instead of stopping at the first hit, so that no checked item, or
    // two at once, fails a comparison with a single id. The ids come from the menu template, the
    // check marks from the window.
    std::vector<std::uint32_t> checkedRulesItems() const {
        std::vector<std::uint32_t> checked;
        for (const std::uint32_t id : platform::radioGroupOf(mainMenu(), commandRulesByProgram)) {
            if (fake.windows.isMenuItemChecked(fake.app.mainWindow, id)) {
                checked.push_back(id);
            }
        }
        return checked;
    }
    // A failed ASSERT in this helper leaves the helper alone; the calling test carries on with its
    // next line.
    void load(const std::string& path) { ASSERT_TRUE(loadProgramAndRun(fake.app, path)); }
    void loadUnknown() { load(folder.write("unknown.ch8", unknownProgram)); }
};

// One radio item per row in the table's order, then By program: each shows its row's label
// with a mnemonic of its own, and only By program, the choice a session starts with, is checked.
TEST(RulesMenu, TheItemsAreTheRowsLabelsEachWithAMnemonicOfItsOwn) {
    std::vector<const platform::MenuItemTemplate*> items;
    for (const platform::MenuItemTemplate& item : mainMenu()) {
        // The null check comes first, because a string_view must not be built from a null pointer.
        if (item.submenuTitle != nullptr && std::string_view(item.submenuTitle) == "R&ules") {
            items.push_back(&item);
        }
    }
    // Must stop the test when it fails: the loop below uses k to index both the items and the
    // table.
    ASSERT_EQ(items.size(), platformTable.size() + 1);
    std::string mnemonics;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string_view text = items[k]->text;
        SCOPED_TRACE(text);
        std::string shown;
        // Splits the text into what is shown and its mnemonic. "R&ules" would give the mnemonic U
        // and the text "Rules": the mark is skipped, and the next turn adds the letter.
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '&' && at + 1 < text.size() && text[at + 1] != '&') {
                mnemonics +=
                    static_cast<char>(std::toupper(static_cast<unsigned char>(text[at + 1])));
                continue;
            }
            shown += text[at];
            at += text[at] == '&' ? 1 : 0; // "&&" shows one '&'
        }
        // The string grows over all items, so after item k it must hold k + 1 letters. An item
        // with no mnemonic fails this, and so does one with two.
        EXPECT_EQ(mnemonics.size(), k + 1) << "one mnemonic";
        if (k < platformTable.size()) {
            EXPECT_EQ(shown, platformTable[k].label);
            // Command ids run on from commandRulesFirst in the table's order, so moving a row also
            // changes its id.
            EXPECT_EQ(items[k]->commandId, commandRulesFirst + k);
            EXPECT_FALSE(items[k]->checked);
        } else {
            EXPECT_EQ(shown, "By program");
            EXPECT_TRUE(items[k]->checked);
        }
        EXPECT_TRUE(items[k]->radio);
    }
    // Sorting puts equal letters side by side for adjacent_find. It works on a copy so that the
    // message can list them in menu order.
    std::string sorted = mnemonics;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << "mnemonics " << mnemonics;
    // Equal addresses mean that the second call built nothing new.
    EXPECT_EQ(mainMenu().data(), mainMenu().data()) << "one menu, made once";
}

// By program from the start: an unknown program runs by the default rules, a known one by its
// platform's, with its title.
TEST(RulesMenu, ByProgramIsCheckedAndInForceFromTheStart) {
    RulesFixture rules;
    EXPECT_EQ(rules.checkedRulesItems(), std::vector<std::uint32_t>{commandRulesByProgram});
    EXPECT_EQ(rules.fake.app.session.choice, (RulesChoice{true, defaultPlatform}));
    EXPECT_EQ(rules.fake.machine->rules, defaultRuleSet(defaultPlatform));
    rules.loadUnknown();
    EXPECT_EQ(rules.fake.machine->rules, defaultRuleSet(defaultPlatform));
    EXPECT_EQ(rules.title(), "Tinkerloom");
    // The checks above need no game files, so they have run before the skip is taken.
    if (!romsPresent()) {
        GTEST_SKIP() << "game programs not found in " << romsFolder;
    }
    rules.load(sub8());
    EXPECT_EQ(rules.fake.machine->rules, defaultRuleSet(Platform::xoChip));
    // 60 instructions a frame at 60 frames a second make 3600.
    EXPECT_EQ(rules.fake.machine->cpuHz, 3600u);
    EXPECT_EQ(rules.title(), "Tinkerloom - Sub-Terr8nia (XO-CHIP)");
}

// Run > Rules > Tinkerloom gives every program the default rules, a known one too.
TEST(RulesMenu, TinkerloomRunsAKnownProgramByTheDefaultRules) {
    if (!romsPresent()) {
        GTEST_SKIP() << "game programs not found in " << romsFolder;
    }
    RulesFixture rules;
    rules.fake.command(commandRulesFirst);
    EXPECT_EQ(rules.checkedRulesItems(), std::vector<std::uint32_t>{commandRulesFirst});
    // By program would run this file as XO-CHIP at 3600 under its own title. With a fixed choice
    // the table's rules, rate and title must all be left out.
    rules.load(sub8());
    EXPECT_EQ(rules.fake.machine->rules, defaultRuleSet(defaultPlatform));
    EXPECT_EQ(rules.fake.machine->cpuHz, defaultCpuHz);
    EXPECT_EQ(rules.title(), "Tinkerloom");
}

// Starts with a row, because By program is already checked at the start and choosing it first
// would show no change. The later choices must each clear the one before.
TEST(RulesMenu, EachItemChecksItselfAloneAndItsRulesHoldAcrossLoads) {
    RulesFixture rules;
    for (const RulesChoice choice :
         {RulesChoice{false, Platform::xoChip}, RulesChoice{true, defaultPlatform},
          RulesChoice{false, Platform::chip8}, RulesChoice{false, defaultPlatform}}) {
        const std::uint32_t command = commandForRules(choice);
        SCOPED_TRACE(command);
        EXPECT_EQ(rulesChoiceForCommand(command), choice);
        rules.fake.command(command);
        EXPECT_EQ(rules.checkedRulesItems(), std::vector<std::uint32_t>{command});
        // By program stands for the default rules here, since the program loaded below is unknown
        // to the table.
        const RuleSet expected =
            defaultRuleSet(choice.byProgram ? defaultPlatform : choice.platform);
        EXPECT_EQ(rules.fake.machine->rules, expected);
        rules.loadUnknown();
        // The second load replaces a program that is already there, which must not disturb the
        // choice either.
        rules.loadUnknown();
        EXPECT_EQ(rules.fake.machine->rules, expected) << "after loads";
        EXPECT_EQ(rules.fake.app.session.choice, choice);
    }
    // The rows take platformTable.size() ids from commandRulesFirst on, so this is the first id
    // past them and must give no choice.
    const auto pastTheLast = static_cast<std::uint32_t>(commandRulesFirst + platformTable.size());
    for (const std::uint32_t other : {commandRulesFirst - 2, pastTheLast, 40099u}) {
        EXPECT_FALSE(rulesChoiceForCommand(other).has_value()) << other;
    }
}

// The second pass picks the item already in force, and that still resets the program.
TEST(RulesMenu, ChoosingResetsALoadedProgramAndKeepsItsRunState) {
    RulesFixture rules;
    rules.fake.command(commandRulesFirst + 1); // no program yet: nothing to reset
    rules.loadUnknown();
    for (const std::uint8_t paused : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(paused);
        rules.fake.app.paused = paused;
        rules.fake.machine->V[3] = 7;
        // The program fills 0x200 to 0x203, so 0x204 is an address that a reset is sure to move
        // away from.
        rules.fake.machine->PC = 0x204;
        rules.fake.command(commandRulesFirst + 2);
        EXPECT_EQ(rules.fake.machine->V[3], 0) << "reset";
        EXPECT_EQ(rules.fake.machine->PC, programStart);
        EXPECT_EQ(rules.fake.app.paused, paused);
        EXPECT_EQ(rules.fake.machine->memory[programStart], unknownProgram[0]) << "still loaded";
    }
}

// One session runs through the whole cycle, and each step relies on the one before: the rate can
// come back only if sub8 changed it first.
TEST(RulesMenu, ByProgramTakesTheTablesRulesRateAndTitleAndGivesThemBack) {
    if (!romsPresent()) {
        GTEST_SKIP() << "conformance and game programs not found in " << romsFolder;
    }
    RulesFixture rules;
    Machine& machine = *rules.fake.machine;
    rules.fake.command(commandRulesByProgram);
    EXPECT_EQ(rules.title(), "Tinkerloom") << "nothing loaded";

    rules.load(ibmLogo());
    EXPECT_EQ(machine.rules, defaultRuleSet(Platform::chip8));
    EXPECT_EQ(rules.title(), "Tinkerloom - CHIP-8 test suite: IBM logo (CHIP-8 (COSMAC VIP))");
    EXPECT_EQ(machine.cpuHz, defaultCpuHz) << "the table gives no rate";

    rules.load(sub8());
    EXPECT_EQ(machine.rules, defaultRuleSet(Platform::xoChip));
    EXPECT_EQ(rules.title(), "Tinkerloom - Sub-Terr8nia (XO-CHIP)");
    EXPECT_EQ(machine.cpuHz, 3600u) << "60 instructions a frame";

    rules.loadUnknown();
    EXPECT_EQ(machine.rules, defaultRuleSet(defaultPlatform));
    EXPECT_EQ(rules.title(), "Tinkerloom");
    EXPECT_EQ(machine.cpuHz, defaultCpuHz) << "the rate before comes back";

    // A failed load changes nothing; another choice drops the program's title and rate.
    rules.load(sub8());
    // Calls the loader directly, because the fixture's load() demands success.
    EXPECT_FALSE(loadProgramAndRun(rules.fake.app, (rules.folder.path() / "missing.ch8").string()));
    EXPECT_EQ(rules.title(), "Tinkerloom - Sub-Terr8nia (XO-CHIP)");
    rules.fake.command(commandRulesFirst + 1);
    EXPECT_EQ(machine.rules, defaultRuleSet(Platform::chip8));
    EXPECT_EQ(rules.title(), "Tinkerloom");
    EXPECT_EQ(machine.cpuHz, defaultCpuHz);
    // Nothing is loaded again here: the choice alone must find the title and rate of the program
    // already in the machine.
    rules.fake.command(commandRulesByProgram);
    EXPECT_EQ(rules.title(), "Tinkerloom - Sub-Terr8nia (XO-CHIP)") << "the program loaded";
    EXPECT_EQ(machine.cpuHz, 3600u);
}

// The table sets 3600 and the user then 1000. Loading an unknown program would normally bring back
// the rate from before the table's, but that must not overwrite a rate set by hand.
TEST(RulesMenu, ARateTheUserSetsAfterTheTablesIsKept) {
    if (!romsPresent()) {
        GTEST_SKIP() << "conformance and game programs not found in " << romsFolder;
    }
    RulesFixture rules;
    rules.fake.command(commandRulesByProgram);
    rules.load(sub8());
    setCpuRate(*rules.fake.machine, 1000); // as the Config dialog does
    rules.loadUnknown();
    EXPECT_EQ(rules.fake.machine->cpuHz, 1000u);
}

// A missing choice has two meanings, no option given or a wrong one, and the error text tells them
// apart. Quotes stay in the rest. "--rules-of-thumb.ch8" is a file name, as the option must end at
// a space, an equals sign or the end.
TEST(RulesOption, TakesTheChoiceOffTheCommandLineOrSaysWhatIsWrong) {
    const struct {
        const char* commandLine;
        std::optional<RulesChoice> choice;
        const char* rest;
        bool error;
    } cases[] = {
        {"", std::nullopt, "", false},
        {"game.ch8", std::nullopt, "game.ch8", false},
        {"--rules chip8 game.ch8", RulesChoice{false, Platform::chip8}, "game.ch8", false},
        {"--rules=xo-chip \"my games/a b.ch8\"", RulesChoice{false, Platform::xoChip},
         "\"my games/a b.ch8\"", false},
        {"--rules by-program", RulesChoice{true, defaultPlatform}, "", false},
        {"--rules-of-thumb.ch8", std::nullopt, "--rules-of-thumb.ch8", false},
        {"--rules", std::nullopt, "", true},
        {"--rules  game.ch8", std::nullopt, "game.ch8", true},
        {"--rules chip-8 game.ch8", std::nullopt, "game.ch8", true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.commandLine);
        const RulesOption option = takeRulesOption(entry.commandLine);
        EXPECT_EQ(option.choice, entry.choice);
        // The rest is checked for wrong options too: with two spaces the name is missing and
        // game.ch8 is kept, while the unknown name "chip-8" is taken off.
        EXPECT_EQ(option.rest, entry.rest);
        EXPECT_EQ(!option.error.empty(), entry.error) << option.error;
        if (entry.error) {
            EXPECT_NE(option.error.find(rulesChoiceNames()), std::string::npos)
                << "lists the names: " << option.error;
        }
    }
}

// Goes through the table, so a new row fails here until the usage text names it. By program is not
// a row and is checked on its own.
TEST(RulesOption, TheUsageNamesEveryRuleSet) {
    for (const PlatformRow& entry : platformTable) {
        EXPECT_NE(usageText().find(entry.shortName), std::string::npos) << entry.shortName;
    }
    EXPECT_NE(usageText().find("by-program"), std::string::npos);
}

} // namespace
} // namespace tinkerloom::test
