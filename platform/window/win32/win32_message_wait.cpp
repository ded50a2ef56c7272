#include "win32_message_wait.hpp"

#include "platform/system/sleep.hpp"
#include "platform/system/win32/wait_timer.hpp"

#include <windows.h>

namespace tinkerloom::platform {

void waitForThreadMessages(std::optional<std::chrono::nanoseconds> timeout) {
    // A timeout goes on the thread's waitable timer: the wait functions' own count in timer
    // ticks. An ordinary timer may fire a millisecond late: the wait for messages then stops
    // that much short, and a wait too short for it is slept without them, which then wait at
    // most that long.
    std::optional<std::chrono::nanoseconds> messageWait = timeout;
    if (timeout && !threadWaitTimerIsPrecise()) {
        messageWait = *timeout - std::chrono::milliseconds(1);
        if (*messageWait < std::chrono::milliseconds(1)) {
            sleepFor(*timeout);
            return;
        }
    }
    HANDLE timer = messageWait ? static_cast<HANDLE>(armThreadWaitTimer(*messageWait)) : nullptr;
    const DWORD milliseconds =
        messageWait && timer == nullptr
            ? static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(*messageWait).count())
            : INFINITE;
    MsgWaitForMultipleObjectsEx(timer != nullptr ? 1 : 0, &timer, milliseconds, QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
}

} // namespace tinkerloom::platform
