#include "core/load_program.hpp"

#include "core/fonts.hpp"
#include "core/machine.hpp"
#include "core/utf8_path.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace tinkerloom {

namespace {

LoadOutcome outcomeOfOpenError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return LoadOutcome::notFound;
    case EACCES:
    case EPERM:
        return LoadOutcome::permissionDenied;
    case EISDIR:
        return LoadOutcome::notRegularFile;
    default:
        return LoadOutcome::cannotOpen;
    }
}

LoadResult failure(LoadOutcome outcome, std::string path) {
    return LoadResult{outcome, std::move(path)};
}

} // namespace

std::string stripPathQuotes(std::string_view path) {
    if (path.empty() || path.front() != '"') {
        return std::string(path);
    }
    const std::string_view afterQuote = path.substr(1);
    const std::size_t lastQuote = afterQuote.rfind('"');
    if (lastQuote == std::string_view::npos) {
        return std::string(afterQuote);
    }
    return std::string(afterQuote.substr(0, lastQuote));
}

LoadResult loadProgram(Machine& machine, std::string_view commandLinePath) {
    std::string path = stripPathQuotes(commandLinePath);
    if (path.empty()) {
        return failure(LoadOutcome::emptyPath, std::move(path));
    }

    // Refuse what is not a regular file (directories, pipes, devices) before opening it, so
    // that nothing is read from a FIFO or from /dev/zero.
    std::error_code statusError;
    const std::filesystem::path fileSystemPath = pathFromUtf8(path);
    const std::filesystem::file_status status =
        std::filesystem::status(fileSystemPath, statusError);
    if (status.type() == std::filesystem::file_type::not_found) {
        return failure(LoadOutcome::notFound, std::move(path));
    }
    if (statusError) {
        return failure(outcomeOfOpenError(statusError.value()), std::move(path));
    }
    if (status.type() != std::filesystem::file_type::regular) {
        return failure(LoadOutcome::notRegularFile, std::move(path));
    }

    errno = 0;
    std::ifstream file(fileSystemPath, std::ios::binary | std::ios::in);
    if (!file.is_open()) {
        return failure(outcomeOfOpenError(errno), std::move(path));
    }

    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (!file || size < 0) {
        return failure(LoadOutcome::sizeUnknown, std::move(path));
    }
    if (size > static_cast<std::streamoff>(maxProgramSize)) {
        return failure(LoadOutcome::tooLarge, std::move(path));
    }

    // Read the whole image aside first: memory changes only once the file has been read.
    std::vector<char> image(static_cast<std::size_t>(size));
    file.seekg(0, std::ios::beg);
    if (size > 0) {
        file.read(image.data(), size);
        if (file.gcount() != size) {
            return failure(LoadOutcome::readError, std::move(path));
        }
    }

    machine.memory.fill(0);
    placeFonts(machine);
    std::copy(image.begin(), image.end(),
              reinterpret_cast<char*>(machine.memory.data()) + programStart);
    return LoadResult{LoadOutcome::loaded, std::move(path)};
}

const char* describeLoadOutcome(LoadOutcome outcome) {
    switch (outcome) {
    case LoadOutcome::loaded:
        return "loaded";
    case LoadOutcome::emptyPath:
        return "no file named";
    case LoadOutcome::notFound:
        return "no such file";
    case LoadOutcome::permissionDenied:
        return "permission denied";
    case LoadOutcome::cannotOpen:
        return "cannot be opened";
    case LoadOutcome::notRegularFile:
        return "not a regular file";
    case LoadOutcome::sizeUnknown:
        return "its size cannot be measured";
    case LoadOutcome::tooLarge:
        return "larger than 33553920 bytes";
    case LoadOutcome::readError:
        return "read error";
    }
    return "unknown failure";
}

std::string printablePath(std::string_view path) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string printable;
    printable.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            printable += c;
        } else if (c == '\n') {
            printable += "\\n";
        } else if (c == '\t') {
            printable += "\\t";
        } else if (c == '\r') {
            printable += "\\r";
        } else {
            printable += "\\x";
            printable += hexDigits[byte >> 4];
            printable += hexDigits[byte & 0xF];
        }
    }
    return printable;
}

std::string formatLoadFailure(const LoadResult& result) {
    return "cannot load program image \"" + printablePath(result.path) +
           "\": " + describeLoadOutcome(result.outcome);
}

} // namespace tinkerloom
