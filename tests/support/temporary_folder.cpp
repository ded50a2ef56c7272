#include "tests/support/temporary_folder.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace tinkerloom::support {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder() {
    // A name nobody has taken: create_directory says whether it made the folder (a folder
    // that was there already is not ours). Written this way for every system the tests run on.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() /
            ("tinkerloom-test-" + std::to_string(random()) + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            path_ = candidate;
        }
    }
    if (path_.empty()) {
        throw std::runtime_error("cannot make a temporary folder in " +
                                 fs::temp_directory_path().string());
    }
}

TemporaryFolder::~TemporaryFolder() {
    // A test may have taken permissions away; give them back, each folder before it is
    // entered, so that all can go.
    std::error_code walking;
    for (fs::recursive_directory_iterator entry(path_, walking), end; !walking && entry != end;
         entry.increment(walking)) {
        std::error_code ignored;
        if (!entry->is_symlink(ignored)) {
            fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TemporaryFolder::write(std::string_view name,
                                   std::span<const std::uint8_t> bytes) const {
    const fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    writeFile(file, bytes);
    return file.string();
}

std::string TemporaryFolder::write(std::string_view name, std::string_view text) const {
    return write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

ScopedWorkingDirectory::ScopedWorkingDirectory() : previous_(fs::current_path()) {
    fs::current_path(folder_.path());
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string readFileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

} // namespace tinkerloom::support
