// A fresh folder for one test, removed with everything in it (whatever its permissions) when
// the object goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tinkerloom::support {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes the bytes to `name` inside the folder (making the folders on the way) and gives
    // the file's full path.
    std::string write(std::string_view name, std::span<const std::uint8_t> bytes) const;
    std::string write(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
        return write(name, std::span<const std::uint8_t>(bytes));
    }
    std::string write(std::string_view name, std::string_view text) const;

private:
    std::filesystem::path path_;
};

// A temporary folder that is the working directory for the life of the object.
class ScopedWorkingDirectory {
public:
    ScopedWorkingDirectory();
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    std::string write(std::string_view name, std::string_view text) const {
        return folder_.write(name, text);
    }

private:
    std::filesystem::path previous_;
    TemporaryFolder folder_;
};

// Writes the bytes to the file, replacing what it held.
void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);
std::string readFileText(const std::filesystem::path& path);

} // namespace tinkerloom::support
