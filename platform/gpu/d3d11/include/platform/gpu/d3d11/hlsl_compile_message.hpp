// The one line that a failed compile of the system's HLSL compiler comes down to.
#pragma once

#include <string>
#include <string_view>

namespace tinkerloom::platform {

// The first line of the compiler's messages that reports an error, else (warnings only) the
// first line that says something; without surrounding blanks and with control characters
// written as \xHH, so that it stays one line. When the compiler said nothing:
// "<fileName>: <entryPoint> did not compile". The compiled text had `linesBefore` lines before
// the file's first: the line a message names is counted from the file's own first line.
std::string firstCompilerMessage(std::string_view messages, std::string_view fileName,
                                 std::string_view entryPoint, int linesBefore = 0);

} // namespace tinkerloom::platform
