// The files of a drop on a window, as WM_DROPFILES hands them over.
#pragma once

#include <windows.h>
#include <shellapi.h> // HDROP
#include <string>
#include <vector>

namespace tinkerloom::platform {

// The paths of the dropped files, in the order given, as UTF-8.
std::vector<std::string> droppedPaths(HDROP drop);

} // namespace tinkerloom::platform
