#include "core/machine.hpp"

#include "core/fonts.hpp"
#include "core/instructions.hpp"

#include <ctime>

namespace tinkerloom {

std::int64_t readSystemCalendarSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

Machine::Machine(FrameImage& frameImage, Presenter& framePresenter)
    : frame(&frameImage), presenter(&framePresenter) {
    fillDispatchTables(*this);
    // The fonts are in place from the start, so a program finds them even when nothing has
    // been loaded.
    placeFonts(*this);
}

} // namespace tinkerloom
