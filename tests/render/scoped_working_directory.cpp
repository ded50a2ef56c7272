/*
 * Makes a uniquely named temporary directory the working directory, then on destruction returns to
 * the former one and deletes the new one with its contents. The working directory belongs to the
 * whole process, so nested objects must end in reverse order of creation.
 */
#include "scoped_working_directory.hpp"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace tinkerloom::test {

ScopedWorkingDirectory::ScopedWorkingDirectory() : previous_(std::filesystem::current_path()) {
    // A name nobody has taken: create_directory reports whether it made the directory.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() /
            ("tinkerloom-render-" + std::to_string(random()) + std::to_string(random()));
        std::error_code error;
        // False for a name already taken and for an error alike; both lead to another attempt.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
        }
    }
    if (path_.empty()) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    std::filesystem::current_path(path_);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    // The overloads with an error code keep the destructor from throwing. The directory is left
    // before it is removed, since some platforms refuse to delete the working directory.
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    std::filesystem::remove_all(path_, error);
}

void ScopedWorkingDirectory::write(const std::filesystem::path& name,
                                   std::string_view contents) const {
    std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
    file << contents;
    if (!file) {
        throw std::runtime_error("cannot write " + (path_ / name).string());
    }
}

} // namespace tinkerloom::test
