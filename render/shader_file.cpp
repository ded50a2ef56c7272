/*
 * Builds up to two candidate paths for the shader file and chooses the first that is a regular
 * file. Both candidates stay in the result, so that a failed search can be described later without
 * repeating it. The overload without arguments only gathers the process's paths and passes them
 * on.
 */
#include "render/shader_file.hpp"

#include "platform/system/executable_path.hpp"
#include "platform/system/program_files.hpp"

#include <system_error>

namespace tinkerloom {

namespace {

// With the error code, a missing file or a folder that cannot be searched counts as false instead
// of throwing. Only the file type is asked for; nothing is opened.
bool isReadableFileCandidate(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The path as UTF-8 (on Linux its bytes as they are).
std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

ShaderFileLocation locateShaderFile(const std::filesystem::path& workingDirectory,
                                    const std::filesystem::path& executable) {
    ShaderFileLocation location;
    location.workingDirectoryCandidate = workingDirectory / shaderFileName;
    // Without an executable path the installed candidate stays empty, which the search and the
    // message both take as absent.
    if (!executable.empty()) {
        location.installedCandidate =
            platform::dataFolderFor(executable.parent_path()) / shaderFileName;
    }
    if (isReadableFileCandidate(location.workingDirectoryCandidate)) {
        location.path = location.workingDirectoryCandidate;
        location.found = true;
    } else if (!location.installedCandidate.empty() &&
               isReadableFileCandidate(location.installedCandidate)) {
        location.path = location.installedCandidate;
        location.found = true;
    } else {
        // The path is set even though found stays false, so the caller always has a name to give
        // the compiler.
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
    return locateShaderFile(workingDirectory, platform::executablePath());
}

std::string describeMissingShaderFile(const ShaderFileLocation& location) {
    std::string text = std::string(shaderFileName) + " is neither in the working directory (" +
                       utf8Of(location.workingDirectoryCandidate.parent_path()) + ")";
    if (!location.installedCandidate.empty()) {
        text += " nor at " + utf8Of(location.installedCandidate);
    }
    return text;
}

} // namespace tinkerloom
