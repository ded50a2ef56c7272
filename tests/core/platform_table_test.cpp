// The platform table: its rows agree with one another and with themselves, and what each row
// says of its instructions and planes is what a machine under its rules does.
#include "core/instructions.hpp"
#include "core/pacing.hpp"
#include "core/platforms.hpp"
#include "core/rule_set.hpp"
#include "tests/support/machine_fixture.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace tinkerloom::test {
namespace {

TEST(PlatformTable, NamesAreUniqueAndReadBackAsTheirRow) {
    std::set<std::string_view> labels;
    for (const PlatformRow& row : platformTable) {
        SCOPED_TRACE(row.shortName);
        EXPECT_FALSE(row.shortName.empty());
        EXPECT_EQ(row.shortName.find_first_of(" ,ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                  std::string_view::npos)
            << "typed on a command line and listed after commas";
        // A short name two rows shared would read back as the first of them.
        EXPECT_EQ(platformFromShortName(row.shortName), row.platform);
        EXPECT_FALSE(row.label.empty());
        EXPECT_TRUE(labels.insert(row.label).second) << "the label again: " << row.label;
    }
    EXPECT_EQ(platformFromShortName(""), std::nullopt);
    EXPECT_EQ(platformFromShortName("XO-CHIP"), std::nullopt) << "a label is no short name";
}

TEST(PlatformTable, EachDatabaseIdBelongsToOneRowOrToNone) {
    std::set<std::string_view> ids;
    for (const PlatformRow& row : platformTable) {
        bool emptySeen = false;
        for (const std::string_view id : row.databaseIds) {
            if (id.empty()) {
                emptySeen = true;
                continue;
            }
            EXPECT_FALSE(emptySeen) << row.shortName << ": " << id << " after an empty id";
            EXPECT_TRUE(ids.insert(id).second) << id << " again, in " << row.shortName;
        }
    }
    for (const std::string_view id : databasePlatformsNotRun) {
        EXPECT_TRUE(ids.insert(id).second) << id << " is run by a row and not run";
    }
}

TEST(PlatformTable, PlanesAndPlaneColoursComeTogether) {
    for (const PlatformRow& row : platformTable) {
        SCOPED_TRACE(row.shortName);
        EXPECT_GE(row.drawingPlanes, 1);
        EXPECT_LE(row.drawingPlanes, maxDrawingPlanes);
        EXPECT_EQ(hasDrawingPlanes(row.platform), hasPlaneColours(row.platform));
        if (row.planeColours) {
            EXPECT_EQ(row.planeColours->size(), 1u << row.drawingPlanes)
                << "a colour for each combination of lit planes";
        }
    }
    EXPECT_TRUE(hasMegaChip(defaultPlatform)) << "the default tables are MEGA-CHIP's";
}

struct RowMachine : MachineOnRecorder {
    explicit RowMachine(const PlatformRow& row) {
        applyRuleSet(*machine, defaultRuleSet(row.platform));
        start();
    }
    Machine& m() { return *machine; }
    void start() {
        std::fill(machine->memory.begin() + 0x200, machine->memory.begin() + 0x400, 0);
        reset(*machine);
    }
    // Runs `words` from 0x200 until PC has passed them, letting a draw that waits for the
    // display have its interrupt.
    void runAll(std::initializer_list<std::uint16_t> words) {
        placeWords(0x200, words);
        const auto end = static_cast<std::uint16_t>(0x200 + 2 * words.size());
        for (int step = 0; step < 64 && machine->PC < end && machine->PC >= 0x200; ++step) {
            const std::uint16_t before = machine->PC;
            executeInstruction(*machine);
            if (machine->PC == before) {
                countTimersDown(*machine);
            }
        }
    }
};

// What the machine does for each instruction the row says it has (or has not).
TEST(PlatformTable, EachRowsInstructionsAreWhatItsMachineRuns) {
    for (const PlatformRow& row : platformTable) {
        SCOPED_TRACE(row.shortName);
        const InstructionSet& set = row.instructions;
        RowMachine r(row);
        EXPECT_EQ(r.m().PC, row.programStart);

        r.runAll({0x1260});
        EXPECT_EQ(r.m().hiresMode != 0, set.hiresJump) << "1260 at 0x200";

        r.start();
        r.runAll({0x00FF});
        EXPECT_EQ(r.m().extendedMode != 0, set.extendedMode) << "00FF";

        r.start(); // a pixel at the top left, then 00FB moves it away
        r.m().memory[0x300] = 0x80;
        r.m().I = 0x300;
        r.runAll({0xD011, 0x00FB});
        EXPECT_EQ(r.m().display[0] == 0, set.scrolls) << "00FB\n" << describeMachine(r.m());

        r.start();
        r.m().V[1] = 1;
        r.m().I = 0x300;
        r.runAll({0xF130});
        EXPECT_EQ(r.m().I == 0x300, !set.bigFont) << "FX30";

        r.start(); // 16 lit rows at I
        std::fill_n(r.m().memory.begin() + 0x300, 32, 0xFF);
        r.m().I = 0x300;
        r.runAll({0xD110});
        EXPECT_EQ(r.m().display[0] == 0, set.zeroRowSpriteDrawsNothing) << "D110";

        r.start();
        r.m().V[1] = 0x1A;
        r.runAll({0xF129});
        EXPECT_EQ(r.m().I, standardFontAddress + (set.glyphFromLowNibble ? 0xAu : 0x1Au) * 5u)
            << "F129 with V1 = 0x1A";

        r.start(); // save sixteen registers, clear them and restore them
        for (unsigned k = 0; k < 16; ++k) {
            r.m().V[k] = static_cast<std::uint8_t>(k + 1);
        }
        r.runAll({0xFF75});
        std::fill(r.m().V.begin(), r.m().V.end(), 0);
        r.m().PC = 0x200;
        r.runAll({0xFF85});
        const auto restored = std::count_if(r.m().V.begin(), r.m().V.end(),
                                            [](std::uint8_t value) { return value != 0; });
        EXPECT_EQ(restored, set.flagRegisters) << "FF75, FF85";

        r.start();
        r.runAll({0xF000, 0x1234});
        EXPECT_EQ(r.m().I == 0x1234, set.longIndexLoad) << "F000 1234";

        r.start();
        r.m().V[1] = 0xAA;
        r.m().V[2] = 0xBB;
        r.m().I = 0x300;
        r.runAll({0x5122});
        EXPECT_EQ(r.m().memory[0x300] == 0xAA && r.m().memory[0x301] == 0xBB, set.registerRanges)
            << "5122";

        r.start();
        r.m().V[3] = 99;
        r.runAll({0xF33A});
        EXPECT_EQ(r.m().pitch == 99, set.audioPattern) << "FX3A";

        r.start(); // both planes selected: each takes its own row of the sprite
        r.m().memory[0x300] = 0x80;
        r.m().memory[0x301] = 0x80;
        r.m().I = 0x300;
        r.runAll({0xF301, 0xD011});
        EXPECT_EQ(r.m().display[0], row.drawingPlanes > 1 ? 3 : 1) << "F301, D011";

        r.start();
        r.runAll({0x0011});
        EXPECT_EQ(r.m().megaMode != 0, set.megaChip) << "0011";
    }
}

} // namespace
} // namespace tinkerloom::test
