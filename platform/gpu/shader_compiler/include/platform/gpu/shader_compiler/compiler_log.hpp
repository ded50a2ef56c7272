// The one line that glslang's log of a failed compile comes down to.
#pragma once

#include <string>
#include <string_view>

namespace tinkerloom::platform {

// The first line of the log that reports an error, without its "ERROR: " prefix; else (warnings
// only) the first warning, without "WARNING: "; else the first line that says anything. Empty
// when the log says nothing.
std::string firstErrorLine(std::string_view log);

} // namespace tinkerloom::platform
