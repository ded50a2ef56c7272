/*
 * Opens the settings dialog through its menu command, acts on its controls as a user would, and
 * compares the machine's settings with what the dialog shows. Slider positions stand for rates:
 * the CPU rate is the square of its position, the frame rate is the position itself, and the last
 * position of either means no limit, stored as rate 0. Changes reach the machine at once, with no
 * confirming step. Opening works the other way, from the machine's rates to positions, and then
 * writes the rates of those positions back.
 */
#include "app/main_menu.hpp"
#include "app/run_loop.hpp"
#include "app/settings_dialog.hpp"
#include "app_fixture.hpp"

namespace tinkerloom::test {
namespace {

using platform::MessageKind;

// Goes through the menu command, so the path from the menu to the dialog is covered too. A further
// opening puts its own id into app.settingsDialog, so a test with two dialogs has to keep the id
// returned here.
platform::WindowId openDialog(FakeApplication& fake) {
    fake.command(commandConfig);
    return fake.app.settingsDialog;
}

TEST(SettingsDialogRates, CpuSliderPositionsGiveSquaresAndTheirLabels) {
    // 31 * 31 = 961 is the last square shown in Hz and 32 * 32 = 1024 the first in KHz. Position
    // 301 is not squared, which would give 90601, but means no limit.
    const struct {
        int position;
        std::uint32_t rate;
        const char* label;
    } cases[] = {
        {5, 25, "25.0 Hz"},    {24, 576, "576.0 Hz"}, {31, 961, "961.0 Hz"},
        {32, 1024, "1.0 KHz"}, {33, 1089, "1.1 KHz"}, {300, 90000, "90.0 KHz"},
        {301, 0, "MAX"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.position);
        FakeApplication fake;
        const platform::WindowId dialog = openDialog(fake);
        fake.windows.userMovesSlider(dialog, cpuSliderId, entry.position);
        EXPECT_EQ(fake.machine->cpuHz, entry.rate);
        // The period is counted in ticks of the counter and rounded down. Rate 0 has the period 0,
        // a case of its own because the division is impossible there.
        EXPECT_EQ(fake.machine->cpuPeriod,
                  entry.rate == 0 ? 0 : fake.counter.frequency / entry.rate);
        EXPECT_EQ(fake.windows.dialogs.at(dialog).texts.at(cpuLabelId), entry.label);
    }
}

TEST(SettingsDialogRates, FrameSliderPositionsGiveTheirRatesAndLabels) {
    // From 5 to 60 the position is the rate; 61 is no rate of 61 but the position for no limit.
    const struct {
        int position;
        std::uint32_t rate;
        const char* label;
    } cases[] = {{5, 5, "5"}, {30, 30, "30"}, {60, 60, "60"}, {61, 0, "MAX"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.position);
        FakeApplication fake;
        const platform::WindowId dialog = openDialog(fake);
        fake.windows.userMovesSlider(dialog, frameSliderId, entry.position);
        EXPECT_EQ(fake.machine->frameHz, entry.rate);
        EXPECT_EQ(fake.machine->framePeriod,
                  entry.rate == 0 ? 0 : fake.counter.frequency / entry.rate);
        EXPECT_EQ(fake.windows.dialogs.at(dialog).texts.at(frameLabelId), entry.label);
    }
}

TEST(SettingsDialogRates, SliderPositionsForRates) {
    // The position is the square root rounded down: 600 gives 24, since 24 * 24 = 576 and 25 * 25
    // = 625. Rates 24 and 1 have roots below the slider's minimum and give 5. The root of 90601 is
    // 301, the position reserved for no limit, so that rate gives 5 as well and must not turn into
    // MAX.
    const struct {
        std::uint32_t cpuHz;
        int position;
    } cpuCases[] = {
        {0, 301}, {600, 24},    {576, 24},  {25, 5},    {24, 5},
        {1, 5},   {90000, 300}, {90601, 5}, {1024, 32},
    };
    for (const auto& entry : cpuCases) {
        SCOPED_TRACE(entry.cpuHz);
        EXPECT_EQ(cpuSliderPositionFor(entry.cpuHz), entry.position);
    }
    // 1000 lies above the slider's last real rate of 60 and shares position 61 with rate 0.
    const struct {
        std::uint32_t frameHz;
        int position;
    } frameCases[] = {{0, 61}, {60, 60}, {5, 5}, {1000, 61}};
    for (const auto& entry : frameCases) {
        SCOPED_TRACE(entry.frameHz);
        EXPECT_EQ(frameSliderPositionFor(entry.frameHz), entry.position);
    }
}

TEST(SettingsDialogRates, LabelsAtTheEdgesOfTheirForms) {
    // 999 and 1000 lie on either side of the change of unit. 1049 is 1.049 KHz and rounds to 1.0,
    // and the largest 32-bit rate has to come through without overflowing.
    const struct {
        std::uint32_t rate;
        const char* label;
    } cases[] = {{0, "MAX"},        {1, "1.0 Hz"},     {999, "999.0 Hz"},
                 {1000, "1.0 KHz"}, {1049, "1.0 KHz"}, {4294967295u, "4294967.3 KHz"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.rate);
        EXPECT_EQ(cpuRateLabel(entry.rate), entry.label);
    }
    EXPECT_EQ(frameRateLabel(0), "MAX");
    EXPECT_EQ(frameRateLabel(1), "1");
}

TEST(SettingsDialogOpening, StartSettingsShow576AndSixtyWithMegaSmoothTicked) {
    FakeApplication fake;
    // The whole test rests on this start rate: it is not a square, so the slider cannot show it
    // exactly.
    ASSERT_EQ(fake.machine->cpuHz, 600u);
    const platform::WindowId dialog = openDialog(fake);
    const platform::FakeDialog& shown = fake.windows.dialogs.at(dialog);
    EXPECT_TRUE(shown.shown);
    EXPECT_EQ(shown.owner, fake.app.mainWindow);
    EXPECT_EQ(shown.sliders.at(cpuSliderId).minimum, 5);
    EXPECT_EQ(shown.sliders.at(cpuSliderId).maximum, 301);
    EXPECT_EQ(shown.sliders.at(frameSliderId).minimum, 5);
    EXPECT_EQ(shown.sliders.at(frameSliderId).maximum, 61);
    EXPECT_EQ(shown.sliders.at(cpuSliderId).position, 24);
    EXPECT_EQ(shown.texts.at(cpuLabelId), "576.0 Hz");
    // Opening alone has changed the rate. 600 gives position 24, and that position's 576 Hz is
    // written back to the machine although the user touched nothing.
    EXPECT_EQ(fake.machine->cpuHz, 576u);
    EXPECT_EQ(shown.sliders.at(frameSliderId).position, 60);
    EXPECT_EQ(shown.texts.at(frameLabelId), "60");
    EXPECT_EQ(fake.machine->frameHz, 60u);
    EXPECT_TRUE(shown.checkBoxes.at(megaSmoothCheckBoxId));
    EXPECT_FALSE(shown.checkBoxes.at(vsyncCheckBoxId));
}

TEST(SettingsDialogOpening, TheCheckBoxesShowTheFlags) {
    FakeApplication fake;
    // Both flags are set to the opposite of their start values, so boxes that merely showed fixed
    // defaults would fail.
    fake.machine->megaSmooth = 0;
    fake.machine->vsync = 1;
    const platform::FakeDialog& shown = fake.windows.dialogs.at(openDialog(fake));
    EXPECT_FALSE(shown.checkBoxes.at(megaSmoothCheckBoxId));
    EXPECT_TRUE(shown.checkBoxes.at(vsyncCheckBoxId));
}

TEST(SettingsDialogOpening, MaxStaysMaxWhenTheDialogIsOpenedAgain) {
    FakeApplication fake;
    platform::WindowId dialog = openDialog(fake);
    fake.windows.userMovesSlider(dialog, cpuSliderId, 301);
    fake.windows.userMovesSlider(dialog, frameSliderId, 61);
    fake.windows.userClosesDialog(dialog);

    // Opening writes the shown position's rate back, so a rate of 0 taken for a very low one would
    // land on position 5 and slow the machine to 25 Hz. It has to find its way to the last
    // position instead.
    dialog = openDialog(fake);
    const platform::FakeDialog& reopened = fake.windows.dialogs.at(dialog);
    EXPECT_EQ(reopened.sliders.at(cpuSliderId).position, 301);
    EXPECT_EQ(reopened.sliders.at(frameSliderId).position, 61);
    EXPECT_EQ(reopened.texts.at(cpuLabelId), "MAX");
    EXPECT_EQ(reopened.texts.at(frameLabelId), "MAX");
    EXPECT_EQ(fake.machine->cpuHz, 0u);
    EXPECT_EQ(fake.machine->frameHz, 0u);
}

// Stands for a drag in progress: the rates go from 1600 to 2025 Hz, and each is in force before
// the next move, without waiting for the slider to be released.
TEST(SettingsDialogChanges, EveryPositionOfADragAppliesAtOnce) {
    FakeApplication fake;
    const platform::WindowId dialog = openDialog(fake);
    for (int position = 40; position <= 45; ++position) {
        fake.windows.userMovesSlider(dialog, cpuSliderId, position);
        EXPECT_EQ(fake.machine->cpuHz, static_cast<std::uint32_t>(position * position));
    }
}

// Vsync starts off and mega smooth on. Each box is clicked twice with the other one's click in
// between, which shows that a click toggles its own flag both ways.
TEST(SettingsDialogChanges, CheckBoxesSetTheFlags) {
    FakeApplication fake;
    const platform::WindowId dialog = openDialog(fake);
    fake.windows.userClicksCheckBox(dialog, vsyncCheckBoxId);
    EXPECT_EQ(fake.machine->vsync, 1);
    fake.windows.userClicksCheckBox(dialog, megaSmoothCheckBoxId);
    EXPECT_EQ(fake.machine->megaSmooth, 0);
    fake.windows.userClicksCheckBox(dialog, vsyncCheckBoxId);
    fake.windows.userClicksCheckBox(dialog, megaSmoothCheckBoxId);
    EXPECT_EQ(fake.machine->vsync, 0);
    EXPECT_EQ(fake.machine->megaSmooth, 1);
}

TEST(SettingsDialogChanges, TickingVsyncMakesTheNextClockedFrameWaitForOneBlank) {
    FakeApplication fake;
    fake.app.romLoaded = 1;
    fake.app.paused = 0;
    fake.machine->memory[0x200] = 0x12; // 1200: jump to itself
    fake.machine->memory[0x201] = 0x00;
    const platform::WindowId dialog = openDialog(fake);
    fake.windows.userClicksCheckBox(dialog, vsyncCheckBoxId);
    // Counted after the dialog is open and the box ticked, so that a picture presented until then
    // does not enter the comparison.
    const auto presentsBefore = fake.presenter.presentCount;
    // One tick more than a frame period, because a frame is not yet due when exactly one period
    // has passed.
    fake.counter.now += fake.machine->framePeriod + 1;
    runLoopIteration(fake.app);
    EXPECT_EQ(fake.presenter.presentCount, presentsBefore + 1);
    EXPECT_EQ(fake.presenter.lastSyncInterval, 1);
}

// The last move wins in the machine: 10 * 10 = 100 Hz from the first dialog, then 20 * 20 = 400 Hz
// from the second. The first keeps showing 100.0 Hz, so what a dialog displays need not be the
// rate in force while another is open.
TEST(SettingsDialogChanges, SeveralDialogsWriteTheSameSettingsWithoutUpdatingEachOther) {
    FakeApplication fake;
    const platform::WindowId first = openDialog(fake);
    const platform::WindowId second = openDialog(fake);
    fake.windows.userMovesSlider(first, cpuSliderId, 10);
    EXPECT_EQ(fake.machine->cpuHz, 100u);
    fake.windows.userMovesSlider(second, cpuSliderId, 20);
    EXPECT_EQ(fake.machine->cpuHz, 400u);
    EXPECT_EQ(fake.windows.dialogs.at(first).sliders.at(cpuSliderId).position, 10);
    EXPECT_EQ(fake.windows.dialogs.at(first).texts.at(cpuLabelId), "100.0 Hz");
}

TEST(SettingsDialogProcedure, AnswersTrueForItsFourMessagesAndFalseOtherwise) {
    FakeApplication fake;
    const platform::WindowId dialog = openDialog(fake);
    // The order matters: close has to come last because it ends the dialog that the other messages
    // are addressed to. An unknown control id is still answered with 1, since the answer depends
    // on the kind of message and not on whether anything was done.
    const struct {
        MessageKind kind;
        std::uint32_t id;
        std::intptr_t result;
    } cases[] = {
        {MessageKind::horizontalScroll, 999, 1}, // a control that is no slider: nothing
        {MessageKind::command, 999, 1},
        {MessageKind::keyDown, 0, 0},
        {MessageKind::paint, 0, 0},
        {MessageKind::size, 0, 0},
        {MessageKind::close, 0, 1},
    };
    // Read after the opening, which itself adjusts the rate; read earlier, it would differ for
    // that reason alone.
    const std::uint32_t cpuBefore = fake.machine->cpuHz;
    for (const auto& entry : cases) {
        platform::Message message;
        message.window = dialog;
        message.kind = entry.kind;
        message.id = entry.id;
        EXPECT_EQ(settingsDialogProc(fake.app, message), entry.result);
    }
    EXPECT_EQ(fake.machine->cpuHz, cpuBefore);
    EXPECT_FALSE(fake.windows.dialogs.at(dialog).open) << "close ends the dialog";
    EXPECT_EQ(fake.windows.dialogs.at(dialog).endResult, 0);
}

} // namespace
} // namespace tinkerloom::test
