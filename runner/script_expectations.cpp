/*
 * Checks the expectations of a script against the machine's state and the picture shown, and words
 * each failure as expected and seen values. A comparison that finds no difference returns a
 * default Outcome, which counts as held; the others build their report through failure(). The two
 * screen comparisons then write the screen beside the expected file, and writeActual adds to the
 * report where it went. Nothing is kept between calls, and machine and presenter are taken by
 * const reference, so each result depends on the arguments and the files read.
 */
#include "script_expectations.hpp"

#include "core/machine.hpp"
#include "display/software_presenter.hpp"
#include "png_reading.hpp"
#include "runner/file_replacement.hpp"
#include "runner/png_screenshot.hpp"
#include "runner/runner_options.hpp"
#include "runner/screen_text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace tinkerloom::runner {

namespace {

// A negative value is shown as a sign and its magnitude, so -16 reads "-0x10" and not as sixteen
// digits of two's complement. The longest result, a sign, "0x", 16 digits and the terminator,
// takes 20 of the 24 characters.
std::string hex(std::int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%s0x%llX", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(value < 0 ? -value : value));
    return text;
}

std::string byteHex(std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// "#RRGGBB", with the alpha byte after it when the colour is not opaque.
std::string colourText(const std::uint8_t* rgba) {
    // The longer form needs 10 characters: the "#", eight digits and the terminator.
    char text[12];
    if (rgba[3] == 0xFF) {
        std::snprintf(text, sizeof text, "#%02X%02X%02X", rgba[0], rgba[1], rgba[2]);
    } else {
        std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    return text;
}

// Only operators that stay visible in a report have a spelling. Sums, differences and masks are
// folded into their result by conditionAsSeen, so they never need one and fall to the empty
// string.
const char* operatorText(ConditionOp op) {
    switch (op) {
    case ConditionOp::equal:
        return "==";
    case ConditionOp::notEqual:
        return "!=";
    case ConditionOp::less:
        return "<";
    case ConditionOp::lessEqual:
        return "<=";
    case ConditionOp::greater:
        return ">";
    case ConditionOp::greaterEqual:
        return ">=";
    case ConditionOp::allOf:
        return "&&";
    case ConditionOp::anyOf:
        return "||";
    default:
        return "";
    }
}

// A value of the condition as seen: its number and how it reads, with the precedence of its
// outermost operator (3 a comparison, 2 &&, 1 ||, 4 anything that needs no parentheses).
struct Seen {
    std::int64_t value = 0;
    std::string text;
    int precedence = 4;
};

// Parentheses go around an operand that binds more loosely than the operator it stands under. An
// || (1) under an && (2) becomes "(a || b) && c", while a comparison (3) under either stays bare.
std::string within(const Seen& seen, int precedence) {
    return seen.precedence < precedence ? "(" + seen.text + ")" : seen.text;
}

// The outputFailed flag starts false here; writeActual sets it later if the screen cannot be
// written.
Outcome failure(std::string report) {
    return Outcome{false, std::move(report), false};
}

// An empty file is a valid result, so an empty string alone does not mean failure: the caller has
// to look at `readable`. `reason` is set only when that is false.
std::string readWholeFile(const std::string& path, std::string& reason, bool& readable) {
    // Cleared first, so that the reason does not come from an earlier, unrelated call.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    readable = false;
    if (!file) {
        reason = std::strerror(errno);
        return {};
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        reason = std::strerror(errno);
        return {};
    }
    readable = true;
    return text;
}

// The lines of a text, without their ends ("\n" or "\r\n"); no line after a last line end.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a further '\n', `end` is npos and substr takes all that is left, so a last line
        // without an end still counts. "ab\r\n\ncd" gives "ab", "" and "cd".
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// "64 x 32" when every line is as long as the first.
std::string textSize(const std::vector<std::string>& lines) {
    // Returning here also makes lines[0] below valid.
    if (lines.empty()) {
        return "empty";
    }
    const bool even = std::all_of(lines.begin(), lines.end(), [&lines](const std::string& line) {
        return line.size() == lines[0].size();
    });
    return even ? std::to_string(lines[0].size()) + " x " + std::to_string(lines.size())
                : std::to_string(lines.size()) + " lines of different lengths";
}

// Adds to a failed screen comparison where the screen went, or why it could not.
void writeActual(Outcome& outcome, const std::string& expected, bool written,
                 const std::string& reason) {
    const std::string actual = actualPathBeside(expected);
    if (written) {
        // Only the report grows: the outcome is already a failure, and `reason` is read only when
        // the write failed.
        outcome.report += "; the screen is in " + actual;
    } else {
        outcome.report += "; cannot write the screen to " + actual + ": " + reason;
        outcome.outputFailed = true;
    }
}

} // namespace

// Runs the condition's steps as a stack machine that carries text beside each value: operands
// push, and an operator replaces its two operands with one entry. Arithmetic is folded to its
// result, while comparisons, && and || keep both sides. With V1 at 3, `V1 + 1 == 5` pushes 0x3 and
// 0x1, folds them to 0x4, pushes 0x5 and ends as "0x4 == 0x5".
std::string conditionAsSeen(const Condition& condition, const Machine& machine) {
    std::vector<Seen> stack;
    for (const ConditionStep& step : condition.steps) {
        switch (step.op) {
        case ConditionOp::number:
            stack.push_back({step.number, hex(step.number)});
            continue;
        case ConditionOp::field: {
            // A field step without a reader counts as 0.
            const std::int64_t value = step.read ? step.read(machine, step.element) : 0;
            stack.push_back({value, hex(value)});
            continue;
        }
        case ConditionOp::memoryByte:
            if (!stack.empty()) {
                Seen& address = stack.back();
                // The mask brings any computed address, even a negative one, into memory; this
                // relies on the memory size being a power of two. An address of -1 lands on the
                // last byte. The entry then shows the byte found there, not the address.
                address.value = machine.memory[static_cast<std::uint64_t>(address.value) &
                                               (MachineMemory::size() - 1)];
                address.text = hex(address.value);
                address.precedence = 4;
            }
            continue;
        case ConditionOp::negate:
            if (!stack.empty()) {
                Seen& operand = stack.back();
                // The operand is put in parentheses whatever it is, so the result binds tightest
                // and needs none of its own.
                operand = {operand.value == 0 ? 1 : 0, "!(" + operand.text + ")", 4};
            }
            continue;
        default:
            break;
        }
        if (stack.size() < 2) {
            return condition.text; // not a parsed condition: nothing to show
        }
        // A copy, because pop_back destroys the entry; `left` can be a reference, as it stays on
        // the stack and is overwritten with the result.
        const Seen right = stack.back();
        stack.pop_back();
        Seen& left = stack.back();
        switch (step.op) {
        case ConditionOp::add:
        case ConditionOp::subtract:
        case ConditionOp::bitAnd: {
            const std::int64_t value = step.op == ConditionOp::add ? left.value + right.value
                                       : step.op == ConditionOp::subtract
                                           ? left.value - right.value
                                           : left.value & right.value;
            left = {value, hex(value)};
            break;
        }
        case ConditionOp::allOf:
        case ConditionOp::anyOf: {
            const int precedence = step.op == ConditionOp::allOf ? 2 : 1;
            const bool value = step.op == ConditionOp::allOf ? left.value != 0 && right.value != 0
                                                             : left.value != 0 || right.value != 0;
            left = {value ? 1 : 0,
                    within(left, precedence) + " " + operatorText(step.op) + " " +
                        within(right, precedence),
                    precedence};
            break;
        }
        default: // a comparison; its truth is not shown, only its operands
            left = {0, left.text + " " + operatorText(step.op) + " " + right.text, 3};
            break;
        }
    }
    // A complete condition leaves exactly one entry. With none or several, the condition is shown
    // as it was written.
    return stack.size() == 1 ? stack.back().text : condition.text;
}

Outcome compareCondition(const Condition& condition, const Machine& machine) {
    // The verdict comes from holds() alone; conditionAsSeen only words the failure, so a change to
    // its text cannot change whether an expectation passes.
    if (holds(condition, machine)) {
        return {};
    }
    return failure("saw " + conditionAsSeen(condition, machine));
}

Outcome comparePicture(const SoftwarePresenter& presenter, const std::string& path) {
    PngPicture expected;
    std::string reason;
    if (!readPngPicture(path, expected, reason)) {
        // The report is built before the screen is written, because the write below uses the same
        // `reason` and could replace the cause of the read failure.
        Outcome outcome = failure("cannot read " + path + ": " + reason);
        // The size of an unreadable picture gives no scale to follow, so the screen is written at
        // scale 1.
        const bool written = writeScreenshotPng(presenter, 1, actualPathBeside(path), reason);
        writeActual(outcome, path, written, reason);
        return outcome;
    }
    // The division rounds down, so the exact sizes are checked afterwards: a width of 512 gives
    // scale 2, 300 gives 1 but is refused as 300 is not 256, and 100 gives 0.
    const std::uint32_t scale = expected.width / static_cast<std::uint32_t>(imageWidth);
    if (scale == 0 || scale > largestScreenshotScale || expected.width != imageWidth * scale ||
        expected.height != imageHeight * scale) {
        Outcome outcome =
            failure(path + " is " + std::to_string(expected.width) + " x " +
                    std::to_string(expected.height) + " pixels, the screen 256 x 192 (or that " +
                    "times 2 to " + std::to_string(largestScreenshotScale) + ")");
        const bool written = writeScreenshotPng(presenter, 1, actualPathBeside(path), reason);
        writeActual(outcome, path, written, reason);
        return outcome;
    }
    // Drawn at the scale of the expected file, so that both pictures have the same pixel count and
    // one index serves both. The size check above has to come first for that.
    const std::vector<std::uint8_t> shown = shownPictureRgba(presenter, scale);
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t pixel = 0; pixel * 4 < shown.size(); ++pixel) {
        // All four bytes count, so a difference in alpha alone is a difference too.
        if (std::memcmp(&shown[pixel * 4], &expected.rgba[pixel * 4], 4) != 0) {
            if (differing++ == 0) {
                first = pixel;
            }
        }
    }
    if (differing == 0) {
        return {};
    }
    const std::size_t width = expected.width;
    Outcome outcome = failure(
        std::to_string(differing) + " of " + std::to_string(shown.size() / 4) +
        " pixels differ from " + path + ", the first at x " + std::to_string(first % width) +
        ", y " + std::to_string(first / width) + " (expected " +
        colourText(&expected.rgba[first * 4]) + ", saw " + colourText(&shown[first * 4]) + ")");
    // Written at the same scale as the expected file, so the two can be laid side by side or one
    // can replace the other.
    const bool written = writeScreenshotPng(presenter, scale, actualPathBeside(path), reason);
    writeActual(outcome, path, written, reason);
    return outcome;
}

Outcome compareScreenText(const Machine& machine, const std::string& path) {
    const std::string shownText = displayAsText(machine);
    const std::vector<std::string> shown = linesOf(shownText);
    std::string reason;
    bool readable = false;
    const std::vector<std::string> expected = linesOf(readWholeFile(path, reason, readable));
    Outcome outcome;
    if (!readable) {
        outcome = failure("cannot read " + path + ": " + reason);
    } else if (textSize(expected) != textSize(shown)) {
        outcome = failure(path + " holds a screen of " + textSize(expected) + ", the screen is " +
                          textSize(shown));
    } else {
        std::size_t differing = 0;
        std::size_t firstX = 0;
        std::size_t firstY = 0;
        for (std::size_t y = 0; y < shown.size(); ++y) {
            for (std::size_t x = 0; x < shown[y].size(); ++x) {
                // The count goes up only for differing characters, and the test for 0 sees it
                // before the increment, so only the first difference sets the place.
                if (shown[y][x] != expected[y][x] && differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        if (differing == 0) {
            return {};
        }
        outcome = failure(std::to_string(differing) + " of " +
                          std::to_string(shown.size() * shown[0].size()) + " pixels differ from " +
                          path + ", the first at x " + std::to_string(firstX) + ", y " +
                          std::to_string(firstY) + " (expected '" + expected[firstY][firstX] +
                          "', saw '" + shown[firstY][firstX] + "')");
    }
    // The text captured at the start is written, not a fresh reading of the display, so the file
    // shows just what was compared.
    const bool written = writeTextFile(actualPathBeside(path), shownText, reason);
    writeActual(outcome, path, written, reason);
    return outcome;
}

// Reads from `address` on without a range check of its own, so the caller has to keep the whole
// run inside memory; parseExpect does this for scripts. An empty list of bytes holds.
Outcome compareMemory(const Machine& machine, std::uint32_t address,
                      const std::vector<std::uint8_t>& bytes) {
    std::string expected;
    std::string seen;
    // Optional, because offset 0 is a valid first difference and could not also mean none.
    std::optional<std::size_t> first;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const std::uint8_t byte = machine.memory[address + k];
        expected += (k == 0 ? "" : " ") + byteHex(bytes[k]);
        seen += (k == 0 ? "" : " ") + byteHex(byte);
        if (byte != bytes[k] && !first) {
            first = k;
        }
    }
    if (!first) {
        return {};
    }
    return failure("expected " + expected + " at " + hex(address) + ", saw " + seen +
                   " (the first difference at " + hex(address + static_cast<std::int64_t>(*first)) +
                   ")");
}

Outcome compareColours(const SoftwarePresenter& presenter, std::uint32_t colours) {
    const std::vector<std::uint8_t> shown = shownPictureRgba(presenter, 1);
    std::vector<std::uint32_t> distinct;
    distinct.reserve(shown.size() / 4);
    for (std::size_t k = 0; k < shown.size(); k += 4) {
        // Each pixel is packed into one number, red highest and alpha lowest, so that colours can
        // be sorted and compared as integers: 11 22 33 FF becomes 0x112233FF. Two colours that
        // differ only in alpha count as two.
        distinct.push_back(static_cast<std::uint32_t>(shown[k]) << 24 |
                           static_cast<std::uint32_t>(shown[k + 1]) << 16 |
                           static_cast<std::uint32_t>(shown[k + 2]) << 8 | shown[k + 3]);
    }
    std::sort(distinct.begin(), distinct.end());
    // std::unique drops only neighbouring duplicates, which is why the sort comes first.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() == colours) {
        return {};
    }
    // The count in the report is complete, but only the lowest eight packed values are listed, so
    // a picture of many colours does not flood it.
    constexpr std::size_t listed = 8;
    std::string list;
    for (std::size_t k = 0; k < distinct.size() && k < listed; ++k) {
        const std::uint8_t rgba[4] = {static_cast<std::uint8_t>(distinct[k] >> 24),
                                      static_cast<std::uint8_t>(distinct[k] >> 16),
                                      static_cast<std::uint8_t>(distinct[k] >> 8),
                                      static_cast<std::uint8_t>(distinct[k])};
        list += (k == 0 ? "" : ", ") + colourText(rgba);
    }
    if (distinct.size() > listed) {
        list += ", ...";
    }
    return failure("expected " + std::to_string(colours) + " colours on the screen, saw " +
                   std::to_string(distinct.size()) + ": " + list);
}

std::string actualPathBeside(const std::string& expected) {
    std::filesystem::path path(expected);
    const std::string extension = path.extension().string();
    path.replace_extension();
    // The += appends to the file name itself, where /= would start a new path component. Only the
    // last extension moves: "a.b.png" becomes "a.b.actual.png", and "title" becomes
    // "title.actual".
    path += ".actual" + extension;
    return path.string();
}

bool writeTextFile(const std::string& path, std::string_view text, std::string& reason) {
    FileReplacement replacement;
    if (!beginReplacement(replacement, path, reason)) {
        return false;
    }
    errno = 0;
    // The flush belongs to the check: fwrite may only fill the buffer, and a full disk would then
    // show up after the text had seemed written. An empty text passes, as 0 of 0 bytes are
    // written.
    if (std::fwrite(text.data(), 1, text.size(), replacement.file) != text.size() ||
        std::fflush(replacement.file) != 0) {
        reason = errno != 0 ? std::strerror(errno) : "the write failed";
        // Once begun, a replacement ends in exactly one of abandonReplacement and
        // commitReplacement.
        abandonReplacement(replacement);
        return false;
    }
    return commitReplacement(replacement, reason);
}

} // namespace tinkerloom::runner
