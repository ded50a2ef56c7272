// The files of a drop on a window.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <string>
#include <vector>

namespace tinkerloom::platform {

// The paths of the dropped files, in the order given, as UTF-8; a name that cannot be read is
// left out.
std::vector<std::string> droppedPaths(HDROP drop);

} // namespace tinkerloom::platform
