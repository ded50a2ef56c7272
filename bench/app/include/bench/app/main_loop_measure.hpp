// The main loop of the real program measured from inside it (the desktop program's
// beforeMainLoop hook), on whichever backend the program was built for: its iterations per
// second at the MAX instruction rate against a bare loop of one clock reading and one processor
// yield in the same process, how long a key message waits before peekMessage hands it out,
// what a presentation costs, and how evenly the frame clock presents.
#pragma once

#include "app/application.hpp"

#include <cstdint>
#include <string>

namespace tinkerloom::bench {

struct MainLoopFigures {
    double bareLoopPerSecond = 0;
    double mainLoopPerSecond = 0;
    double mainLoopToBareLoop = 0; // the median of the slices' ratios
    // The main loop on a program of which a quarter of the instructions draw 8 x 15 lores
    // sprites, and the median ratio of its slices to the counting program's next to them.
    double drawingLoopPerSecond = 0;
    double drawingLoopToMainLoop = 0;
    double messageDelayMeanMicroseconds = 0;
    double messageDelayMaxMicroseconds = 0;
    double presentMilliseconds = 0;          // a frame whose image changed
    double unchangedPresentMilliseconds = 0; // a frame that shows what the window shows
    // Bringing the frame image up to date when every square of it changed: the program's own
    // share of a changed frame before the presenter's.
    double wholeImageCatchUpMilliseconds = 0;
    // The frame clock at frameHz while the loop runs at MAX, every frame drawn anew: the time
    // between two presentations (mean, 99th percentile, longest) and frames per second.
    double frameIntervalMeanMilliseconds = 0;
    double frameIntervalP99Milliseconds = 0;
    double frameIntervalMaxMilliseconds = 0;
    double framesPerSecond = 0;
};

// Sets the instruction rate to MAX and the frame rate to frameHz and measures; the program
// then goes on with those rates.
MainLoopFigures measureMainLoop(Application& app, std::uint32_t frameHz);

// Two programs in one image, written to a new file in the temporary folder; its path. At 0x200
// a counting loop that never draws (V0 += 1, V1 += carry, jump back); at 0x20A a loop of four
// instructions of which one draws an 8 x 15 lores sprite. measureMainLoop picks one by where it
// sets PC, and leaves the counting one running.
std::string writeBenchProgram();

// Gives the main window's client surface a key press of X through the window system's own
// queue, as the keyboard would (one file per backend).
void postKeyPress(Application& app);

} // namespace tinkerloom::bench
