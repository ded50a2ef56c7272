// Where shaders.fx is read from: the working directory first, so that a user's own copy wins,
// then the copy installed with the program, in its data folder (platform/system/program_files).
#pragma once

#include <filesystem>
#include <string>

namespace tinkerloom {

inline constexpr const char* shaderFileName = "shaders.fx";

struct ShaderFileLocation {
    std::filesystem::path path; // the file to compile; the working directory's when none found
    bool found = false;
    std::filesystem::path workingDirectoryCandidate;
    std::filesystem::path installedCandidate;
};

ShaderFileLocation locateShaderFile(const std::filesystem::path& workingDirectory,
                                    const std::filesystem::path& executable);

// With the process's working directory of this moment and its executable.
ShaderFileLocation locateShaderFile();

// One line saying where the file was looked for, for a location that found none.
std::string describeMissingShaderFile(const ShaderFileLocation& location);

} // namespace tinkerloom
