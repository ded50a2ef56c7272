#include "platform/system/program_files.hpp"

namespace tinkerloom::platform {

// TINKERLOOM_DATA_FROM_EXECUTABLE and TINKERLOOM_HELPERS_FROM_EXECUTABLE are the install
// layout's folders relative to the programs' folder, as CMake works them out.
std::filesystem::path dataFolderFor(const std::filesystem::path& executableFolder) {
    return (executableFolder / TINKERLOOM_DATA_FROM_EXECUTABLE).lexically_normal();
}

std::filesystem::path helperProgramFor(const std::filesystem::path& executableFolder,
                                       std::string_view name) {
    return (executableFolder / TINKERLOOM_HELPERS_FROM_EXECUTABLE / name).lexically_normal();
}

} // namespace tinkerloom::platform
