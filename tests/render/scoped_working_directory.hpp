// A fresh temporary directory that is the working directory for the life of the object.
#pragma once

#include <filesystem>
#include <string_view>

namespace tinkerloom::test {

class ScopedWorkingDirectory {
public:
    ScopedWorkingDirectory();
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file (relative names are inside the directory).
    void write(const std::filesystem::path& name, std::string_view contents) const;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

} // namespace tinkerloom::test
