// The pieces of start-up and shutdown that do not depend on the backends.
#pragma once

#include "app/application.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom {

// Creates the main window with mainWindowProc as its procedure, makes it accept dropped
// files, gives it the icon (the first of `iconCandidates` that can be read) and shows it.
// Returns false when the window cannot be created.
bool openMainWindow(Application& app, const std::vector<std::string>& iconCandidates);

// Where the program's icon may be, for a program that runs from `executableFolder`: the data
// folder beside it (as installed and as built) first, then the system's icon theme.
std::vector<std::string> applicationIconCandidates(const std::string& executableFolder);

// Loads the program that the command line names and runs it. An empty command line loads
// nothing and reports nothing; a failed load reports one line and leaves No program.
void loadCommandLineProgram(Application& app, std::string_view commandLine);

// Releases the device objects. (The timer thread ends with its TimerThread object, which the
// program declares after the Machine.)
void shutDownApplication(Application& app);

} // namespace tinkerloom
