// File replacement with Windows' own calls: paths are UTF-8 above, UTF-16 at the file system;
// the complete file takes the target's name by MoveFileExW, which, unlike rename(), replaces
// a file that exists.
#include "platform/system/utf8_path.hpp"
#include "runner/file_replacement.hpp"

#include <windows.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <optional>
#include <process.h>
#include <sys/stat.h>

namespace tinkerloom::runner {

namespace {

std::wstring widePath(const std::string& path) {
    return platform::pathFromUtf8(path).wstring();
}

// The errno value that stands for a Windows error of the calls here, so that the reason reads
// as the C library's do everywhere else in the runner (and as on Linux).
int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

// Where the bytes go: the target itself when it is a device or a pipe (NUL, CON), else the
// file that stands for it until it is complete.
struct Destination {
    std::string path;
    bool direct = false;
};

// A device (NUL, CON) or a named pipe, which the C library's status does not always tell.
bool isDeviceOrPipe(const std::wstring& path) {
    const HANDLE handle = CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr); // the last flag opens folders too
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// The destination of `target`, or nothing (with `reason`) when it can never be written: a
// folder, or an existing file that may not be written (read-only).
std::optional<Destination> destinationOf(const std::string& target, std::string& reason) {
    const std::wstring path = widePath(target);
    if (isDeviceOrPipe(path)) {
        return Destination{target, true};
    }
    struct _stat64 status {};
    if (_wstat64(path.c_str(), &status) != 0) {
        return Destination{target, false};
    }
    if ((status.st_mode & _S_IFMT) == _S_IFDIR) {
        reason = std::strerror(EISDIR);
        return std::nullopt;
    }
    if (_waccess(path.c_str(), 2) != 0) { // 2: may be written
        reason = std::strerror(errno);
        return std::nullopt;
    }
    return Destination{target, (status.st_mode & _S_IFMT) != _S_IFREG};
}

// Creates a new file beside `destination` ("shot.png.partial-1234"). The descriptor, or -1
// with errno set.
int createBeside(const Destination& destination, std::string& partial) {
    const std::string stem = destination.path + ".partial-" + std::to_string(_getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        partial = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        const int descriptor =
            _wopen(widePath(partial).c_str(),
                   _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (descriptor >= 0) {
            return descriptor;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

void removeFile(const std::string& path) {
    _wunlink(widePath(path).c_str());
}

} // namespace

std::FILE* openOutputFile(const std::string& path) {
    const std::wstring wide = widePath(path);
    std::FILE* file = _wfopen(wide.c_str(), L"wb");
    // Windows refuses to open a folder with EACCES; it is told apart, as on Linux.
    struct _stat64 status {};
    if (file == nullptr && errno == EACCES && _wstat64(wide.c_str(), &status) == 0 &&
        (status.st_mode & _S_IFMT) == _S_IFDIR) {
        errno = EISDIR;
    }
    return file;
}

bool canReplaceFile(const std::string& target, std::string& reason) {
    const std::optional<Destination> destination = destinationOf(target, reason);
    if (!destination) {
        return false;
    }
    if (destination->direct) {
        return true;
    }
    std::string partial;
    const int descriptor = createBeside(*destination, partial);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    _close(descriptor);
    removeFile(partial);
    return true;
}

bool beginReplacement(FileReplacement& replacement, const std::string& target,
                      std::string& reason) {
    replacement = FileReplacement{};
    const std::optional<Destination> destination = destinationOf(target, reason);
    if (!destination) {
        return false;
    }
    replacement.target = destination->path;
    if (destination->direct) {
        replacement.file = openOutputFile(destination->path);
    } else if (const int descriptor = createBeside(*destination, replacement.partial);
               descriptor >= 0) {
        replacement.file = _fdopen(descriptor, "wb");
        if (replacement.file == nullptr) {
            const int error = errno;
            _close(descriptor);
            removeFile(replacement.partial);
            errno = error;
        }
    }
    if (replacement.file == nullptr) {
        reason = std::strerror(errno);
        replacement.partial.clear();
        return false;
    }
    return true;
}

bool commitReplacement(FileReplacement& replacement, std::string& reason) {
    const bool closed = std::fclose(replacement.file) == 0;
    replacement.file = nullptr;
    if (!closed) {
        reason = std::strerror(errno);
        abandonReplacement(replacement);
        return false;
    }
    if (!replacement.partial.empty() &&
        MoveFileExW(widePath(replacement.partial).c_str(), widePath(replacement.target).c_str(),
                    MOVEFILE_REPLACE_EXISTING) == 0) {
        reason = std::strerror(errnoOf(GetLastError()));
        abandonReplacement(replacement);
        return false;
    }
    replacement.partial.clear();
    return true;
}

void abandonReplacement(FileReplacement& replacement) {
    if (replacement.file != nullptr) {
        std::fclose(replacement.file);
        replacement.file = nullptr;
    }
    if (!replacement.partial.empty()) {
        removeFile(replacement.partial);
        replacement.partial.clear();
    }
}

} // namespace tinkerloom::runner
