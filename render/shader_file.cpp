#include "render/shader_file.hpp"

#include <system_error>

namespace tinkerloom {

namespace {

bool isReadableFileCandidate(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

ShaderFileLocation locateShaderFile(const std::filesystem::path& workingDirectory,
                                    const std::filesystem::path& executable) {
    ShaderFileLocation location;
    location.workingDirectoryCandidate = workingDirectory / shaderFileName;
    if (!executable.empty()) {
        location.installedCandidate =
            (executable.parent_path() / ".." / "share" / "tinkerloom" / shaderFileName)
                .lexically_normal();
    }
    if (isReadableFileCandidate(location.workingDirectoryCandidate)) {
        location.path = location.workingDirectoryCandidate;
        location.found = true;
    } else if (!location.installedCandidate.empty() &&
               isReadableFileCandidate(location.installedCandidate)) {
        location.path = location.installedCandidate;
        location.found = true;
    } else {
        location.path = location.workingDirectoryCandidate;
    }
    return location;
}

ShaderFileLocation locateShaderFile() {
    std::error_code error;
    std::filesystem::path workingDirectory = std::filesystem::current_path(error);
    if (error) {
        // The working directory is gone; its name is still the relative one.
        workingDirectory = ".";
    }
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        executable.clear();
    }
    return locateShaderFile(workingDirectory, executable);
}

std::string describeMissingShaderFile(const ShaderFileLocation& location) {
    std::string text = std::string(shaderFileName) + " is neither in the working directory (" +
                       location.workingDirectoryCandidate.parent_path().string() + ")";
    if (!location.installedCandidate.empty()) {
        text += " nor at " + location.installedCandidate.string();
    }
    return text;
}

} // namespace tinkerloom
