// Waiting, at exit, for the threads Qt started to be gone.
#pragma once

namespace tinkerloom::platform {

// Qt ends its threads (the X event reader; the D-Bus connection's, which ends only among the
// static destructors at exit) by waiting until they say they have finished, not until they are
// gone: for a moment after, such a thread is still unwinding. A program built with
// LeakSanitizer checks for leaks at the very end of exit by stopping every thread, and a
// thread that ends while it is being stopped makes that check fail on its own. Called before
// the application object is made, this arranges that exit, after every destructor of what was
// made later, waits (for at most a second) until no thread is left that was not there at the
// call, so that the check meets a quiet process. In other builds it does nothing.
void settleQtThreadsAtExit();

} // namespace tinkerloom::platform
