// The settings dialog "Config": the instruction rate on the CPU slider (squares of 5 to 300,
// or unlimited at the top), the frame rate on the GPU slider (5 to 60, or unlimited), and
// the flags Vsync and Mega Smooth. Every change applies at once; several dialogs may be open.
#pragma once

#include "app/application.hpp"
#include "platform/window/dialog_template.hpp"

#include <cstdint>
#include <string>

namespace tinkerloom {

inline constexpr std::uint32_t cpuSliderId = 1001;
inline constexpr std::uint32_t frameSliderId = 1002;
inline constexpr std::uint32_t cpuLabelId = 1003;
inline constexpr std::uint32_t frameLabelId = 1004;
inline constexpr std::uint32_t megaSmoothCheckBoxId = 1005;
inline constexpr std::uint32_t vsyncCheckBoxId = 1006;

inline constexpr int cpuSliderMinimum = 5;
inline constexpr int cpuSliderMaximum = 301;   // the top position means unlimited
inline constexpr int cpuSliderFiniteTop = 300; // 300 * 300 = 90,000 per second
inline constexpr int frameSliderMinimum = 5;
inline constexpr int frameSliderMaximum = 61; // the top position means unlimited
inline constexpr int frameSliderFiniteTop = 60;

extern const platform::DialogTemplate settingsDialogTemplate;

// Slider position for a rate and rate for a position. A CPU rate that is not a perfect square
// stands at its truncated root (600 at 24); a root outside 5..300 stands at the bottom.
int cpuSliderPositionFor(std::uint32_t cpuHz);
std::uint32_t cpuRateAt(int position);
int frameSliderPositionFor(std::uint32_t frameHz);
std::uint32_t frameRateAt(int position);

// "MAX" for 0, "961.0 Hz" below 1000, "1.0 KHz" from 1000 on.
std::string cpuRateLabel(std::uint32_t cpuHz);
// "MAX" for 0, else the rate as a whole number.
std::string frameRateLabel(std::uint32_t frameHz);

// The dialog procedure: returns 1 for initDialog, close, command and horizontalScroll
// (whatever it did with them) and 0 for every other message.
std::intptr_t settingsDialogProc(Application& app, const platform::Message& message);

} // namespace tinkerloom
