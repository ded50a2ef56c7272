// Reading a script: one step a line, each checked where it stands, so that a mistake is
// reported with its line (and inside a condition its column) before anything runs.
#include "core/machine.hpp"
#include "display/frame_image.hpp"
#include "runner/run_script.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace tinkerloom::runner {

namespace {

namespace fs = std::filesystem;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A mistake in the line being read: what was expected there, and the column (from 1) when it
// lies inside a condition.
struct Mistake {
    std::string message;
    // 0 means that there is no column, and parseScript then names only the line.
    std::size_t column = 0;
};

// Leaves the whole parse of a line at once; parseScript catches it and adds the place. As it never
// returns, callers use a checked value right after the `if` that calls it.
[[noreturn]] void mistake(std::string message) {
    throw Mistake{std::move(message)};
}

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Folds the case of `word` only, so `keyword` has to be given in lower case: "Press" matches
// "press". The sizes are compared first because std::equal takes the length from `word` alone.
bool sameWord(std::string_view word, std::string_view keyword) {
    return word.size() == keyword.size() &&
           std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
}

// The step in a line: without the line end, the comment and the blanks around it. A comment
// runs from a `#` that starts the step or stands between blanks (or a blank and the end), so
// that `#10`, a number in a condition, stays one.
struct StepText {
    std::string_view text;
    std::size_t offset = 0; // of its first character in the line
};

// "  wait 5 # pause" gives the text "wait 5" with offset 2. A line with only blanks or a comment
// gives an empty text, which parseScript skips.
StepText stepTextOf(std::string_view line) {
    // Done before the search for a comment, so that a lone `#` before "\r\n" counts as standing at
    // the end of the line.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) {
        ++start;
    }
    std::size_t end = line.size();
    for (std::size_t k = start; k < line.size(); ++k) {
        // At the start of a step any `#` opens a comment, as in "#note". Later it needs a blank
        // before it and a blank or the line end after it, so the "#note" in "tap 5 #note" stays
        // part of the step.
        if (line[k] == '#' && (k == start || (isBlank(line[k - 1]) &&
                                              (k + 1 == line.size() || isBlank(line[k + 1]))))) {
            end = k;
            break;
        }
    }
    while (end > start && isBlank(line[end - 1])) {
        --end;
    }
    return {line.substr(start, end - start), start};
}

// The words of a step, taken one by one; what the step has read so far names the place of
// the next in a message ("after "tap 5"").
class StepReader {
public:
    // Keeps a view, so the text must outlive the reader. It must not start with a blank either, or
    // the first nextWord would return an empty word; stepTextOf trims it that way.
    explicit StepReader(std::string_view text) : text_(text) {}

    // Reliable because nextWord also passes the blanks after its word, so the position is either
    // on the next word or at the end.
    bool atEnd() const { return position_ == text_.size(); }

    // The next word; empty at the end.
    std::string_view nextWord() {
        const std::size_t start = position_;
        while (position_ < text_.size() && !isBlank(text_[position_])) {
            ++position_;
        }
        const std::string_view word = text_.substr(start, position_ - start);
        skipBlanks();
        return word;
    }

    // The rest of the step, and where it starts in the step.
    std::string_view rest(std::size_t& start) {
        // This offset lets a column inside a condition be counted from the start of the step.
        start = position_;
        const std::string_view rest = text_.substr(position_);
        position_ = text_.size();
        return rest;
    }

    // What has been read, for "after ...".
    std::string_view readSoFar() const {
        // The position already stands on the next word, so the blanks before it are cut off: after
        // "tap 5 " the result is "tap 5".
        std::string_view read = text_.substr(0, position_);
        while (!read.empty() && isBlank(read.back())) {
            read.remove_suffix(1);
        }
        return read;
    }

    void skipBlanks() {
        while (position_ < text_.size() && isBlank(text_[position_])) {
            ++position_;
        }
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// ", not "WORD"" when something stands where another thing was expected.
std::string notWord(std::string_view found) {
    // At the end of the step there is no wrong word to name, and the message simply stops after
    // what was expected.
    return found.empty() ? std::string() : ", not " + inQuotes(found);
}

void expectEnd(StepReader& reader) {
    if (!reader.atEnd()) {
        // Copied out before nextWord moves the position, or the surplus word would be part of what
        // came before. "press 5 6" reports: expected the end of the step after "press 5", not "6".
        const std::string before(reader.readSoFar());
        mistake("expected the end of the step after " + inQuotes(before) +
                notWord(reader.nextWord()));
    }
}

std::uint8_t readKey(StepReader& reader) {
    const std::string before(reader.readSoFar());
    const std::string_view word = reader.nextWord();
    // The "0x" in front makes parseNumber read the character as a hexadecimal digit, so "A" is key
    // 10. The length check refuses longer spellings, such as "10" or "0x5".
    const auto key = word.size() == 1 ? parseNumber("0x" + std::string(word), 0xF) : std::nullopt;
    if (!key) {
        mistake("expected a key 0 to F after " + inQuotes(before) + notWord(word));
    }
    return static_cast<std::uint8_t>(*key);
}

// Accepts 0 frames; a step that needs at least one, such as a tap, checks for that itself.
std::uint64_t readFrames(StepReader& reader) {
    const std::string before(reader.readSoFar());
    const std::string_view word = reader.nextWord();
    const auto frames = parseNumber(std::string(word), longestScriptFrames);
    if (!frames) {
        mistake("expected a number of frames (0 to " + std::to_string(longestScriptFrames) +
                ") after " + inQuotes(before) + notWord(word));
    }
    return *frames;
}

// Everything parsed so far, and what the lines to come are checked against.
struct ScriptParse {
    Script script;
    std::string folder;
    std::uint64_t frames = 0;      // the most that the steps so far let pass
    std::size_t firstTimeLine = 0; // of the first step that lets time pass; 0: none yet
    // The line of the first "rules" step, and below it of the first "rate" step; 0 until there is
    // one. checkOnce both tests and sets them.
    std::size_t rulesLine = 0;
    std::size_t rateLine = 0;
};

// Relative names are taken from the script's own folder, not from the working directory:
// "shots/a.png" in a script in "tests" means "tests/shots/a.png". The folder is empty when the
// script's path is a bare file name, and the name is then used as it stands.
std::string resolvedPath(const ScriptParse& parse, std::string_view name) {
    const fs::path path{std::string(name)};
    if (parse.folder.empty() || path.is_absolute()) {
        return path.string();
    }
    return (fs::path(parse.folder) / path).string();
}

std::string readFileName(StepReader& reader, const ScriptParse& parse) {
    const std::string before(reader.readSoFar());
    std::size_t start = 0;
    // Takes all that is left of the step, so a file name may contain blanks and no check for the
    // end has to follow.
    const std::string_view name = reader.rest(start);
    if (name.empty()) {
        mistake("expected a file name after " + inQuotes(before));
    }
    return resolvedPath(parse, name);
}

// A condition, with a mistake's column counted in the step.
Condition readCondition(std::string_view text, std::size_t start, std::string_view before) {
    if (text.empty()) {
        mistake("expected a condition after " + inQuotes(before));
    }
    auto parsed = parseCondition(text);
    if (auto* error = std::get_if<ConditionError>(&parsed)) {
        std::string message = error->message;
        // A message may begin with its own column, as in "col 4: ...". That prefix is counted from
        // the start of the condition and would disagree with the column reported here, so it is
        // cut off.
        if (message.rfind("col ", 0) == 0 && message.find(": ") != std::string::npos) {
            message.erase(0, message.find(": ") + 2);
        }
        // `start` counts from 0 and the error's column from 1, so the sum counts from 1. In a step
        // "expect ..." the condition starts at 7, and an error in its column 4 is at column 11 of
        // the step.
        throw Mistake{message, start + error->column};
    }
    return std::get<Condition>(std::move(parsed));
}

// Time that a step lets pass, counted against the script's longest run.
void letTimePass(ScriptParse& parse, std::size_t line, std::uint64_t frames) {
    // Noted whatever the number of frames, so even "wait 0" ends the part of the script where
    // settings may stand.
    if (parse.firstTimeLine == 0) {
        parse.firstTimeLine = line;
    }
    // Compared with what remains instead of adding first, so the sum cannot overflow. The total
    // never passes longestScriptFrames, which keeps the subtraction from wrapping.
    if (frames > longestScriptFrames - parse.frames) {
        mistake("the script's waits add up to more than " + std::to_string(longestScriptFrames) +
                " frames here (2^32 seconds of machine time)");
    }
    parse.frames += frames;
}

// Only steps that go through letTimePass close the settings: tap and wait. A press, an expectation
// or a screenshot may still stand before "rules", "rate" or "poke".
void checkBeforeTime(const ScriptParse& parse, std::string_view keyword) {
    if (parse.firstTimeLine != 0) {
        mistake(inQuotes(keyword) + " sets up the run and goes before the first frame, but line " +
                std::to_string(parse.firstTimeLine) + " already lets time pass");
    }
}

// `seenOn` is one of the line fields of ScriptParse, changed through the reference, so the second
// call for the same setting finds the line of the first.
void checkOnce(std::size_t& seenOn, std::size_t line, std::string_view keyword) {
    if (seenOn != 0) {
        mistake("a second " + inQuotes(keyword) + " (the first is on line " +
                std::to_string(seenOn) + ")");
    }
    seenOn = line;
}

// Two forms share the keyword: "wait N" lets exactly N frames pass, and "wait until CONDITION" may
// end with "within N" as its limit.
ScriptAction parseWait(StepReader& reader, ScriptParse& parse, std::size_t line) {
    const std::string_view word = reader.nextWord();
    if (!sameWord(word, "until")) {
        const auto frames = parseNumber(std::string(word), longestScriptFrames);
        if (!frames) {
            mistake("expected a number of frames (0 to " + std::to_string(longestScriptFrames) +
                    ") or \"until\" after \"wait\"" + notWord(word));
        }
        expectEnd(reader);
        letTimePass(parse, line, *frames);
        return WaitStep{*frames};
    }
    std::size_t start = 0;
    std::string_view condition = reader.rest(start);
    WaitUntilStep step;
    // `within N` ends the step; the last "within" that stands as a word is the one.
    for (std::size_t at = condition.rfind("within"); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : condition.rfind("within", at - 1)) {
        const std::size_t after = at + 6;
        // Has to be a word of its own: a blank or the edge of the text on both sides.
        if ((at == 0 || isBlank(condition[at - 1])) &&
            (after == condition.size() || isBlank(condition[after]))) {
            // A reader of its own over the tail, so that its messages speak of what stands after
            // "within". For "V3 == 2 within 60" it reads "within 60", and "V3 == 2" remains as the
            // condition.
            StepReader limit(condition.substr(at));
            limit.nextWord();
            step.frames = readFrames(limit);
            expectEnd(limit);
            // Cut only at its end, so `start` still gives the condition's place and its columns
            // stay right. For "wait until within 60" nothing is left, and readCondition reports
            // the missing condition.
            condition = condition.substr(0, at);
            while (!condition.empty() && isBlank(condition.back())) {
                condition.remove_suffix(1);
            }
            break;
        }
    }
    step.condition = readCondition(condition, start, "wait until");
    // Charged with the full limit, though the condition may hold sooner, because the sum has to
    // cover the longest possible run. Without "within", the limit is the default in WaitUntilStep.
    letTimePass(parse, line, step.frames);
    return step;
}

ScriptAction parseExpect(StepReader& reader, ScriptParse& parse) {
    // A copy looks at the first word, and the reader moves on only when that word is a keyword.
    // Otherwise the word belongs to a condition: for "expect V3 == 2" the reader still stands
    // before "V3".
    StepReader lookAhead = reader;
    const std::string_view word = lookAhead.nextWord();
    if (sameWord(word, "screen")) {
        reader = lookAhead;
        ExpectScreenStep step{readFileName(reader, parse)};
        std::string extension = fs::path(step.path).extension().string();
        // Lower case is used only for the test, so "Title.PNG" is accepted and the path keeps its
        // spelling.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
        if (extension != ".png" && extension != ".txt") {
            mistake("expected a .png or .txt file after \"expect screen\", not " +
                    inQuotes(step.path));
        }
        // Chooses between the two screen comparisons: characters for .txt, pixels for .png.
        step.asText = extension == ".txt";
        return step;
    }
    if (sameWord(word, "memory")) {
        reader = lookAhead;
        ExpectMemoryStep step;
        const std::string_view address = reader.nextWord();
        const auto value = parseNumber(std::string(address), memorySize - 1);
        if (!value) {
            mistake("expected an address below 0x2000000 after \"expect memory\"" +
                    notWord(address));
        }
        step.address = static_cast<std::uint32_t>(*value);
        while (!reader.atEnd()) {
            const std::string_view byte = reader.nextWord();
            const auto parsed = parseNumber(std::string(byte), 0xFF);
            if (!parsed) {
                mistake("expected bytes of 0 to 255 (0xFF) after the address, not " +
                        inQuotes(byte));
            }
            step.bytes.push_back(static_cast<std::uint8_t>(*parsed));
        }
        if (step.bytes.empty()) {
            mistake("expected one or more bytes after " + inQuotes(reader.readSoFar()));
        }
        // Keeps every later read inside memory, which compareMemory relies on. Subtracting cannot
        // wrap, as the address is already below memorySize. From 0x1FFFFFE two bytes fit, and a
        // third is refused.
        if (step.bytes.size() > memorySize - step.address) {
            mistake("the bytes run past the end of memory (0x1FFFFFF is its last address)");
        }
        return step;
    }
    if (sameWord(word, "colours") || sameWord(word, "colors")) {
        reader = lookAhead;
        const std::string before(reader.readSoFar());
        const std::string_view count = reader.nextWord();
        const auto colours = parseNumber(std::string(count), imageTexelCount);
        // No picture has 0 colours, nor more colours than texels, so a count outside these bounds
        // could never hold and is refused while reading.
        if (!colours || *colours == 0) {
            mistake("expected a number of colours from 1 to " + std::to_string(imageTexelCount) +
                    " after " + inQuotes(before) + notWord(count));
        }
        expectEnd(reader);
        return ExpectColoursStep{static_cast<std::uint32_t>(*colours)};
    }
    std::size_t start = 0;
    const std::string_view condition = reader.rest(start);
    if (condition.empty()) {
        mistake("expected \"screen\", \"memory\", \"colours\" or a condition after \"expect\"");
    }
    return ExpectConditionStep{readCondition(condition, start, "expect")};
}

// Stores a setting in the script's settings instead of making a step. Whatever is neither "rules"
// nor "rate" is read as a poke, so the caller may pass only these three keywords.
void parseSetting(std::string_view keyword, StepReader& reader, ScriptParse& parse,
                  std::size_t line) {
    checkBeforeTime(parse, keyword);
    ScriptSettings& settings = parse.script.settings;
    if (sameWord(keyword, "rules")) {
        checkOnce(parse.rulesLine, line, "rules");
        const std::string_view name = reader.nextWord();
        const std::optional<RulesChoice> choice = rulesChoiceFromName(name);
        if (!choice) {
            mistake("expected one of " + rulesChoiceNames() + " after \"rules\"" + notWord(name));
        }
        expectEnd(reader);
        settings.rules = *choice;
    } else if (sameWord(keyword, "rate")) {
        checkOnce(parse.rateLine, line, "rate");
        const std::string_view word = reader.nextWord();
        // The limit is the largest 32-bit value, so the cast below loses nothing.
        const auto rate = parseNumber(std::string(word), std::numeric_limits<std::uint32_t>::max());
        if (!rate || *rate == 0) {
            mistake("expected a number of instructions per second from 1 to 4294967295 after "
                    "\"rate\"" +
                    notWord(word));
        }
        expectEnd(reader);
        settings.rate = static_cast<std::uint32_t>(*rate);
    } else {
        std::size_t start = 0;
        const std::string_view rest = reader.rest(start);
        std::string poke;
        // Blanks are dropped so that "poke 0x300 = 5" reads like "poke 0x300=5".
        std::copy_if(rest.begin(), rest.end(), std::back_inserter(poke),
                     [](char c) { return !isBlank(c); });
        // In "0x300=5" the sign is at 5, so the address is "0x300" (768) and the value "5".
        // Without a sign both stay empty, and one message covers each way to get it wrong.
        const std::size_t equals = poke.find('=');
        const auto address = equals == std::string::npos
                                 ? std::nullopt
                                 : parseNumber(poke.substr(0, equals), memorySize - 1);
        const auto value =
            equals == std::string::npos ? std::nullopt : parseNumber(poke.substr(equals + 1), 0xFF);
        if (!address || !value) {
            mistake("expected ADDR=BYTE after \"poke\", with ADDR below 0x2000000 and BYTE at "
                    "most 255 (hexadecimal after 0x, else decimal)" +
                    notWord(rest));
        }
        // Unlike "rules" and "rate", pokes may be repeated; they are kept in the order of the
        // script.
        settings.pokes.push_back(
            Poke{static_cast<std::uint32_t>(*address), static_cast<std::uint8_t>(*value)});
    }
}

// One step's line; nothing for an empty line or a comment.
std::optional<ScriptAction> parseStep(StepReader& reader, ScriptParse& parse, std::size_t line) {
    const std::string_view keyword = reader.nextWord();
    // Neither press nor release lets time pass; the machine runs on only in a later tap or wait.
    if (sameWord(keyword, "press") || sameWord(keyword, "release")) {
        const std::uint8_t key = readKey(reader);
        expectEnd(reader);
        if (sameWord(keyword, "press")) {
            return PressStep{key};
        }
        return ReleaseStep{key};
    }
    if (sameWord(keyword, "tap")) {
        TapStep step{readKey(reader)};
        // The number of frames is optional; without it the tap keeps the default in TapStep.
        if (!reader.atEnd()) {
            step.frames = readFrames(reader);
            if (step.frames == 0) {
                mistake("a tap holds its key for 1 frame or more, not 0 (the program would "
                        "never see it)");
            }
        }
        expectEnd(reader);
        letTimePass(parse, line, step.frames);
        return step;
    }
    if (sameWord(keyword, "wait")) {
        return parseWait(reader, parse, line);
    }
    if (sameWord(keyword, "screenshot")) {
        return ScreenshotStep{readFileName(reader, parse)};
    }
    if (sameWord(keyword, "ascii")) {
        return AsciiStep{readFileName(reader, parse)};
    }
    if (sameWord(keyword, "state")) {
        return StateStep{readFileName(reader, parse)};
    }
    if (sameWord(keyword, "expect")) {
        return parseExpect(reader, parse);
    }
    if (sameWord(keyword, "rules") || sameWord(keyword, "rate") || sameWord(keyword, "poke")) {
        parseSetting(keyword, reader, parse, line);
        // The setting is already stored in `parse`, so there is no action to add to the steps.
        return std::nullopt;
    }
    mistake("unknown step " + inQuotes(keyword) +
            " (the steps are press, release, tap, wait, screenshot, ascii, state, expect, "
            "rules, rate and poke)");
}

} // namespace

// Stops at the first mistake and returns it as "name:line: message", with the column after the
// line for a mistake inside a condition. A Script comes back only if every line was read without
// one.
std::variant<Script, ScriptError> parseScript(std::string_view text, const std::string& name,
                                              const std::string& folder) {
    ScriptParse parse;
    parse.script.name = name;
    parse.folder = folder;
    std::size_t line = 0;
    // The second test lets an empty text pass through once, as a single empty line. A line end at
    // the very end adds no further line.
    while (!text.empty() || line == 0) {
        // Counted before empty lines and comments are skipped, so the number matches the line in
        // an editor.
        ++line;
        const std::size_t end = text.find('\n');
        const std::string_view lineText = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const StepText step = stepTextOf(lineText);
        if (step.text.empty()) {
            continue;
        }
        StepReader reader(step.text);
        try {
            if (std::optional<ScriptAction> action = parseStep(reader, parse, line)) {
                // The step keeps its line and its own text beside the action.
                parse.script.steps.push_back(
                    ScriptStep{line, std::string(step.text), std::move(*action)});
            }
        } catch (const Mistake& wrong) {
            std::string where = name + ":" + std::to_string(line);
            // The column so far counts from the start of the step; the offset adds the blanks
            // before it. With 2 blanks, column 11 of the step is column 13 of the line.
            if (wrong.column != 0) {
                where += ":" + std::to_string(step.offset + wrong.column);
            }
            return ScriptError{where + ": " + wrong.message};
        }
    }
    // A member is not moved from by a plain return, so the move is spelled out to avoid copying
    // the steps.
    return std::move(parse.script);
}

std::variant<Script, ScriptError> readScript(const std::string& path) {
    // An error of 0 means the library left no cause, and the message then ends after the path.
    const auto cannotRead = [&path](int error) {
        return ScriptError{"cannot read the script " + inQuotes(path) +
                           (error != 0 ? ": " + std::string(std::strerror(error)) : "")};
    };
    std::error_code ignored;
    // Asked first because some systems open a directory like a file and fail only when it is read.
    // The overload with an error code does not throw; for a missing path it answers false, and
    // opening the file then gives the cause.
    if (fs::is_directory(path, ignored)) {
        return cannotRead(EISDIR);
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return cannotRead(errno);
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return cannotRead(errno);
    }
    // The path as given serves as the name in messages, and its parent folder is where the
    // script's relative file names start.
    return parseScript(text, path, fs::path(path).parent_path().string());
}

} // namespace tinkerloom::runner
