// Loading a program image into memory at 0x200: the outcomes, their messages and placing the
// image. Reading the file is the platform's (session/program_file.hpp puts the two
// together).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tinkerloom {

struct Machine;

enum class LoadOutcome : std::uint8_t {
    loaded,
    emptyPath,        // no path given
    notFound,         // nothing at the path
    permissionDenied, // it exists but may not be opened for reading
    cannotOpen,       // opening failed for another reason
    notRegularFile,   // a directory, pipe, device or socket: opened, nothing read
    sizeUnknown,      // the size of the opened file cannot be measured
    tooLarge,         // larger than maxProgramSize
    readError,        // the file could not be read whole
};

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::emptyPath;
    std::string path;          // the path as opened, quotes stripped
    std::size_t imageSize = 0; // bytes copied to 0x200 when loaded

    explicit operator bool() const { return outcome == LoadOutcome::loaded; }
};

// Removes the surrounding double quotes of a command-line path: when the first character is
// a double quote, the path becomes the text between it and the last double quote (or
// everything after it when it is the only one). Any other path is returned unchanged.
std::string stripPathQuotes(std::string_view path);

// Clears memory, places the fonts and copies `image`, of at most maxProgramSize bytes, to
// 0x200; every other field of the machine is left as it was.
void placeProgramImage(Machine& machine, std::span<const std::uint8_t> image);

// A short English reason for a failed load, such as "no such file".
std::string describeLoadOutcome(LoadOutcome outcome);

// One line naming the file and the reason, for standard error. Control characters in the
// path are written as escapes (\n, \t, \r, \x1b), so that a file name with a line break or
// a terminal escape in it still prints as one plain line.
std::string formatLoadFailure(const LoadResult& result);

// The same in brief, for a window title: cannot load "NAME": REASON, where NAME stands for the
// file as the caller shows it (its own name without its folders, say), escaped alike.
std::string formatLoadFailureBriefly(std::string_view name, LoadOutcome outcome);

} // namespace tinkerloom
