/*
 * Loads a program file into the machine in two stages: the file is read whole into a separate
 * buffer, and only a successful read is placed in memory. Each failure returns before the machine
 * is touched, with its outcome and the path as tried, quotes already stripped.
 */
#include "known_programs/program_file.hpp"

#include "core/machine.hpp"
#include "platform/system/read_file.hpp"

#include <string>
#include <utility>

namespace tinkerloom {

namespace {

LoadOutcome loadOutcomeOf(platform::FileReadOutcome outcome) {
    switch (outcome) {
    case platform::FileReadOutcome::read:
        return LoadOutcome::loaded;
    case platform::FileReadOutcome::notFound:
        return LoadOutcome::notFound;
    case platform::FileReadOutcome::permissionDenied:
        return LoadOutcome::permissionDenied;
    case platform::FileReadOutcome::cannotOpen:
        return LoadOutcome::cannotOpen;
    case platform::FileReadOutcome::notRegularFile:
        return LoadOutcome::notRegularFile;
    case platform::FileReadOutcome::sizeUnknown:
        return LoadOutcome::sizeUnknown;
    case platform::FileReadOutcome::tooLarge:
        return LoadOutcome::tooLarge;
    case platform::FileReadOutcome::readError:
        return LoadOutcome::readError;
    }
    // Reached only by a value outside the enumerators above, which then counts as a failure, not
    // as loaded.
    return LoadOutcome::cannotOpen;
}

} // namespace

LoadResult loadProgram(Machine& machine, std::string_view commandLinePath) {
    std::string path = stripPathQuotes(commandLinePath);
    // Tested after stripping, so a path of just two double quotes also ends here, before any file
    // is opened.
    if (path.empty()) {
        return LoadResult{LoadOutcome::emptyPath, std::move(path)};
    }
    // The whole image is read aside first: memory changes only once the file has been read.
    const platform::FileContents file = platform::readWholeFile(path, maxProgramSize);
    // Past this check the bytes are the complete file, read under the maxProgramSize limit.
    if (file.outcome != platform::FileReadOutcome::read) {
        return LoadResult{loadOutcomeOf(file.outcome), std::move(path)};
    }
    placeProgramImage(machine, file.bytes);
    return LoadResult{LoadOutcome::loaded, std::move(path), file.bytes.size()};
}

} // namespace tinkerloom
