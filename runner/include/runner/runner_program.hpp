// tinkerloom-run from its arguments to its exit status, with its two output streams passed in
// so that the tests can run it in-process as well.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tinkerloom::runner {

inline constexpr int exitSuccess = 0;
inline constexpr int exitLoadFailure = 1;
inline constexpr int exitBadOptions = 2;
inline constexpr int exitOutputFailure = 3;
inline constexpr int exitExpectationFailed = 4; // a check of a --script failed
inline constexpr int exitFaultStop = 5; // --stop-on stopped the run at a fault other than end

// `arguments` excludes the program's own name.
int runTinkerloomRun(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err);

} // namespace tinkerloom::runner
