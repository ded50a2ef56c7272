/*
 * Reads a program image from a path given on the command line and puts it into a Machine.
 * readProgramFile does the reading and touches no machine; loadProgram calls it and places the
 * image only when the result tests true. A failure travels as a LoadOutcome in the result, beside
 * the path as it stands after quote stripping.
 */
#include "session/program_file.hpp"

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
    // Reached only by a value outside the cases above, which then counts as a failed load.
    return LoadOutcome::cannotOpen;
}

} // namespace

ProgramFile readProgramFile(std::string_view commandLinePath) {
    ProgramFile file;
    file.result.path = stripPathQuotes(commandLinePath);
    // Tested after stripping, so input that strips to nothing is refused here and no read is
    // attempted.
    if (file.result.path.empty()) {
        file.result.outcome = LoadOutcome::emptyPath;
        return file;
    }
    platform::FileContents contents = platform::readWholeFile(file.result.path, maxProgramSize);
    file.result.outcome = loadOutcomeOf(contents.outcome);
    if (contents.outcome == platform::FileReadOutcome::read) {
        file.image = std::move(contents.bytes);
        // Taken from file.image, since contents.bytes has just been moved from.
        file.result.imageSize = file.image.size();
    }
    return file;
}

LoadResult loadProgram(Machine& machine, std::string_view commandLinePath) {
    // The whole image is read aside first: memory changes only once the file has been read.
    ProgramFile file = readProgramFile(commandLinePath);
    if (file.result) {
        placeProgramImage(machine, file.image);
    }
    // A member of a local is not moved implicitly; without std::move the result would be copied.
    return std::move(file.result);
}

} // namespace tinkerloom
