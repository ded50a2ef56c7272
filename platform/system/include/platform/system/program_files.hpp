// Where the program's own files are: the data folder (shaders.fx, the demo, the icon) and its
// helper programs, both placed relative to the executable as the install layout says, so that
// a program finds them the same way whether it is installed or run from the build tree (which
// mirrors the install layout).
#pragma once

#include <filesystem>
#include <string_view>

namespace tinkerloom::platform {

// The data folder of a program whose executable is in `executableFolder`
// (<prefix>/share/tinkerloom for <prefix>/bin on Linux; the same folder on Windows).
std::filesystem::path dataFolderFor(const std::filesystem::path& executableFolder);

// The helper program `name` of a program whose executable is in `executableFolder`
// (<prefix>/libexec/tinkerloom/<name> for <prefix>/bin on Linux).
std::filesystem::path helperProgramFor(const std::filesystem::path& executableFolder,
                                       std::string_view name);

} // namespace tinkerloom::platform
