/*
 * Cleans up a program path, lays a program image into the machine's memory and words the outcome
 * of a load. Both failure formatters escape the name through printablePath and take the reason
 * from describeLoadOutcome, so their messages differ only in the opening words. Nothing here opens
 * a file.
 */
#include "core/load_program.hpp"

#include "core/fonts.hpp"
#include "core/machine.hpp"

#include <algorithm>
#include <string>

namespace tinkerloom {

namespace {

// The path with its control characters written as escapes (\n, \t, \r, \x1b), so that a
// file name with a line break or a terminal escape in it still prints as one plain line.
std::string printablePath(std::string_view path) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string printable;
    printable.reserve(path.size());
    for (const char c : path) {
        // Plain char may be signed: without the cast, bytes from 0x80 up could compare below 0x20
        // and UTF-8 names would print as escapes.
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
            // High half first: 0x1B gives 1, then b.
            printable += hexDigits[byte >> 4];
            printable += hexDigits[byte & 0xF];
        }
    }
    return printable;
}

} // namespace

// Only a leading quote triggers stripping. The text then runs to the last quote, so "a b" c gives
// a b; with no second quote, everything after the first is kept.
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

void placeProgramImage(Machine& machine, std::span<const std::uint8_t> image) {
    // Clearing comes first, as it would wipe the fonts. It may also replace the memory block, so
    // the image must not point into it. The copy checks no bound: the caller ensures that the
    // image fits from programStart on.
    machine.memory.clear();
    placeFonts(machine);
    std::copy(image.begin(), image.end(), machine.memory.begin() + programStart);
}

std::string describeLoadOutcome(LoadOutcome outcome) {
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
        return "larger than " + std::to_string(maxProgramSize) + " bytes";
    case LoadOutcome::readError:
        return "read error";
    }
    return "unknown failure";
}

std::string formatLoadFailure(const LoadResult& result) {
    return "cannot load program image \"" + printablePath(result.path) +
           "\": " + describeLoadOutcome(result.outcome);
}

std::string formatLoadFailureBriefly(std::string_view name, LoadOutcome outcome) {
    return "cannot load \"" + printablePath(name) + "\": " + describeLoadOutcome(outcome);
}

} // namespace tinkerloom
