#include "../file_calls.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <sys/stat.h>

namespace tinkerloom::platform {

namespace {

// The file system takes UTF-16; the UTF-8 path is converted as everywhere a path meets it.
std::filesystem::path pathOf(const std::string& utf8Path) {
    return std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
}

} // namespace

int openForReading(const std::string& path) {
    return _wopen(pathOf(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// Windows refuses to open a folder as a file with EACCES; that is told apart by a look at the
// path, which here only words the outcome (nothing is read from what it finds). The C
// runtime's stat finds no folder by a name that ends in a separator ("C:\games\"), so those
// are left off first (not from a drive's root, "C:\", which needs its own).
FileReadOutcome outcomeOfFailedOpen(const std::string& path, int error) {
    std::string folder = path;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\') &&
           folder[folder.size() - 2] != ':') {
        folder.pop_back();
    }
    struct _stat64 status {};
    if (error == EACCES && _wstat64(pathOf(folder).c_str(), &status) == 0 &&
        (status.st_mode & _S_IFMT) == _S_IFDIR) {
        return FileReadOutcome::notRegularFile;
    }
    return outcomeOfOpenError(error);
}

bool statusOf(int descriptor, DescriptorStatus& status) {
    struct _stat64 fileStatus {};
    if (_fstat64(descriptor, &fileStatus) != 0) {
        return false;
    }
    status.regularFile = (fileStatus.st_mode & _S_IFMT) == _S_IFREG;
    status.size = static_cast<std::int64_t>(fileStatus.st_size);
    return true;
}

long long readSome(int descriptor, std::uint8_t* data, std::size_t size) {
    return _read(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

void closeFile(int descriptor) {
    _close(descriptor);
}

} // namespace tinkerloom::platform
