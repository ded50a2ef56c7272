#include "scoped_working_directory.hpp"

#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <string>

namespace tinkerloom::test {

ScopedWorkingDirectory::ScopedWorkingDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tinkerloom-render-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    path_ = pattern;
    std::filesystem::current_path(path_);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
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
