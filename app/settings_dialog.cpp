/*
 * Runs the settings dialog, whose sliders and check boxes act on the machine at once, so closing
 * has nothing left to apply. settingsDialogProc routes the messages: opening fills the controls
 * from the machine, a scroll turns a slider's position into a label and a rate, and a command
 * copies a check box. Paired functions convert between rate and position, with rate 0, labelled
 * MAX, at the slider's maximum.
 */
#include "app/settings_dialog.hpp"

#include "core/machine.hpp"
#include "core/pacing.hpp"

#include <array>
#include <cmath>
#include <cstdio>

namespace tinkerloom {

using platform::ControlKind;
using platform::Message;
using platform::MessageKind;

namespace {

// Positions and sizes in dialog units; template order is the tab order. "Vsync" stands above
// "Mega Smooth" but follows it.
constexpr std::array<platform::DialogControlTemplate, 9> settingsControls{{
    {ControlKind::groupBox, 0, "Speed", {7, 7, 326, 51}, false, false},
    {ControlKind::slider, cpuSliderId, nullptr, {36, 22, 260, 12}, false, true},
    {ControlKind::label, 0, "CPU", {15, 23, 14, 8}, false, false},
    {ControlKind::label, cpuLabelId, "9999", {296, 23, 30, 8}, true, false},
    {ControlKind::slider, frameSliderId, nullptr, {36, 38, 260, 12}, false, true},
    {ControlKind::label, 0, "GPU", {15, 39, 14, 8}, false, false},
    {ControlKind::label, frameLabelId, "9999", {296, 39, 30, 8}, true, false},
    {ControlKind::checkBox, megaSmoothCheckBoxId, "Mega Smooth", {7, 84, 59, 10}, false, true},
    {ControlKind::checkBox, vsyncCheckBoxId, "Vsync", {7, 67, 35, 10}, false, true},
}};

// Sends the dialog a scroll message of its own, so that the opening values pass through
// settingsDialogProc and applySlider like any other scroll, and label and rate are set in one
// place.
void scrollSelf(Application& app, platform::WindowId dialog, std::uint32_t sliderId) {
    Message scroll;
    scroll.window = dialog;
    scroll.kind = MessageKind::horizontalScroll;
    scroll.id = sliderId;
    app.windows->sendMessage(scroll);
}

void initialiseDialog(Application& app, platform::WindowId dialog) {
    platform::WindowSystem& windows = *app.windows;
    const Machine& machine = *app.machine;
    // Ranges are set before positions because a slider clamps a position to the range it has.
    windows.setSliderRange(dialog, cpuSliderId, cpuSliderMinimum, cpuSliderMaximum);
    windows.setSliderRange(dialog, frameSliderId, frameSliderMinimum, frameSliderMaximum);
    windows.setSliderPosition(dialog, cpuSliderId, cpuSliderPositionFor(machine.cpuHz));
    windows.setSliderPosition(dialog, frameSliderId, frameSliderPositionFor(machine.frameHz));
    // Writes both labels and applies both rates from the positions just set.
    scrollSelf(app, dialog, cpuSliderId);
    scrollSelf(app, dialog, frameSliderId);
    windows.setCheckBox(dialog, megaSmoothCheckBoxId, machine.megaSmooth != 0);
    windows.setCheckBox(dialog, vsyncCheckBoxId, machine.vsync != 0);
    windows.showWindow(dialog);
}

// The position is read from the control and not from the message, which scrollSelf fills with
// nothing but the window, kind and slider id. An id that is neither slider changes nothing.
void applySlider(Application& app, platform::WindowId dialog, std::uint32_t sliderId) {
    platform::WindowSystem& windows = *app.windows;
    if (sliderId == cpuSliderId) {
        const std::uint32_t rate = cpuRateAt(windows.sliderPosition(dialog, cpuSliderId));
        windows.setControlText(dialog, cpuLabelId, cpuRateLabel(rate));
        setCpuRate(*app.machine, rate);
    } else if (sliderId == frameSliderId) {
        const std::uint32_t rate = frameRateAt(windows.sliderPosition(dialog, frameSliderId));
        windows.setControlText(dialog, frameLabelId, frameRateLabel(rate));
        setFrameRate(*app.machine, rate);
    }
}

// Command messages from other controls also arrive here; their ids match neither box and leave the
// machine as it is.
void applyCheckBox(Application& app, platform::WindowId dialog, std::uint32_t boxId) {
    const bool checked = app.windows->isCheckBoxChecked(dialog, boxId);
    if (boxId == megaSmoothCheckBoxId) {
        app.machine->megaSmooth = checked ? 1 : 0;
    } else if (boxId == vsyncCheckBoxId) {
        app.machine->vsync = checked ? 1 : 0;
    }
}

} // namespace

const platform::DialogTemplate settingsDialogTemplate{
    "Config", {0, 0, 340, 141}, 8, settingsControls};

// The position is the square root of the rate, which makes steps finer at low rates: from 30 to 31
// the rate grows by 61 Hz, from 100 to 101 by 201 Hz.
int cpuSliderPositionFor(std::uint32_t cpuHz) {
    if (cpuHz == 0) {
        return cpuSliderMaximum;
    }
    // The cast cuts the fraction off, so a rate that is not a square comes back lower: 1000 has
    // the root 31, and cpuRateAt(31) is 961.
    const auto root = static_cast<long long>(std::sqrt(static_cast<double>(cpuHz)));
    if (root >= cpuSliderMinimum && root <= cpuSliderFiniteTop) {
        return static_cast<int>(root);
    }
    return cpuSliderMinimum;
}

std::uint32_t cpuRateAt(int position) {
    // Positions above the finite top stand for MAX, stored as rate 0; cpuSliderPositionFor takes 0
    // back to cpuSliderMaximum.
    if (position > cpuSliderFiniteTop) {
        return 0;
    }
    return static_cast<std::uint32_t>(position * position);
}

// Rate and position are the same number here, except that 0 goes to the maximum. The comparison is
// made while the rate is still unsigned, so one too large for int becomes frameSliderMaximum and
// not a negative position.
int frameSliderPositionFor(std::uint32_t frameHz) {
    if (frameHz == 0) {
        return frameSliderMaximum;
    }
    // The slider clamps what lies outside its range.
    return frameHz > static_cast<std::uint32_t>(frameSliderMaximum) ? frameSliderMaximum
                                                                    : static_cast<int>(frameHz);
}

std::uint32_t frameRateAt(int position) {
    if (position > frameSliderFiniteTop) {
        return 0;
    }
    return static_cast<std::uint32_t>(position);
}

std::string cpuRateLabel(std::uint32_t cpuHz) {
    if (cpuHz == 0) {
        return "MAX";
    }
    std::array<char, 80> text{};
    // The unit changes at 1000: 961 reads "961.0 Hz", 1000 reads "1.0 KHz" and 10201 reads "10.2
    // KHz".
    if (cpuHz < 1000) {
        std::snprintf(text.data(), text.size(), "%2.1f Hz", static_cast<double>(cpuHz));
    } else {
        std::snprintf(text.data(), text.size(), "%2.1f KHz", static_cast<double>(cpuHz) * 0.001);
    }
    return text.data();
}

std::string frameRateLabel(std::uint32_t frameHz) {
    if (frameHz == 0) {
        return "MAX";
    }
    return std::to_string(frameHz);
}

// Returns 1 for the four kinds of message handled here and 0 for the rest, which tells the caller
// that nothing was done with them.
std::intptr_t settingsDialogProc(Application& app, const Message& message) {
    switch (message.kind) {
    case MessageKind::initDialog:
        initialiseDialog(app, message.window);
        return 1;
    case MessageKind::horizontalScroll:
        applySlider(app, message.window, message.id);
        return 1;
    case MessageKind::command:
        applyCheckBox(app, message.window, message.id);
        return 1;
    case MessageKind::close:
        app.windows->endDialog(message.window, 0);
        return 1;
    default:
        return 0;
    }
}

} // namespace tinkerloom
