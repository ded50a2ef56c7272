// Where the running program's executable is.
#pragma once

#include <filesystem>

namespace tinkerloom::platform {

// The full path of the running executable; empty when it cannot be had.
std::filesystem::path executablePath();

} // namespace tinkerloom::platform
