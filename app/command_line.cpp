/*
 * Turns the program's command line, held as one text, into a request, an optional rule set and a
 * path, and builds the usage and error texts that answer it. Parsing goes from the outside in:
 * whole-line requests and an existing unquoted path are settled first, then the rules option is
 * cut from the front and the end, and the words left over are searched for stray options. The word
 * splitter reports offsets into its text, which lets the parser cut the path without rebuilding
 * it. File lookups go through a function passed in by the caller, so parsing itself touches the
 * disk only through that.
 */
#include "app/command_line.hpp"

#include "app/rules_option.hpp"
#include "core/load_program.hpp"
#include "platform/system/utf8_path.hpp"
#include "tinkerloom/version.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace tinkerloom {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A word of the command line: a run of characters up to a blank outside double quotes.
struct Word {
    // Offset in the text that was split, so a caller can cut that same text here.
    std::size_t start = 0;
    // A view into the split text, which must outlive the word.
    std::string_view text;

    bool quoted() const { return !text.empty() && text.front() == '"'; }
    // Outside quotes, beginning with '-', and more than "-" alone (which is a file name).
    bool looksLikeAnOption() const { return text.size() > 1 && text.front() == '-'; }
};

// Quotes stay in the words, and an unclosed quote runs to the end of the text. For example, my "a
// b"c gives two words, my at 0 and "a b"c at 3.
std::vector<Word> wordsOf(std::string_view text) {
    std::vector<Word> words;
    std::size_t index = 0;
    while (index < text.size()) {
        if (isBlank(text[index])) {
            ++index;
            continue;
        }
        const std::size_t start = index;
        bool inQuotes = false;
        while (index < text.size() && (inQuotes || !isBlank(text[index]))) {
            inQuotes = text[index] == '"' ? !inQuotes : inQuotes;
            ++index;
        }
        words.push_back({start, text.substr(start, index - start)});
    }
    return words;
}

// Where "--rules NAME" or "--rules=NAME" begins, if the words end with it; a "--rules" that
// ends them stands there too, lacking its NAME.
std::optional<std::size_t> trailingRulesOption(const std::vector<Word>& words) {
    if (words.empty()) {
        return std::nullopt;
    }
    const Word& last = words.back();
    if (last.text == "--rules" || last.text.starts_with("--rules=")) {
        return last.start;
    }
    // In "game.ch8 --rules chip8" the words start at 0, 9 and 17; the second to last is the
    // option, so the result is 9.
    if (words.size() >= 2 && words[words.size() - 2].text == "--rules") {
        return words[words.size() - 2].start;
    }
    return std::nullopt;
}

DesktopCommandLine usageError(std::string error) {
    DesktopCommandLine parsed;
    parsed.request = CommandLineRequest::usageError;
    parsed.error = std::move(error);
    return parsed;
}

// Why a word that looks like an option cannot stand in the path; `inName` when it may have
// been meant as part of the file's name.
std::string misplacedOption(const Word& word, bool inName, std::string_view path) {
    // Drops a value, so "--speed=3" is reported as "--speed"; without '=' find gives npos and the
    // whole word stays.
    const std::string_view name = word.text.substr(0, word.text.find('='));
    if (name == "--help" || name == "-h" || name == "--version") {
        return std::string(name) + " comes alone, without a PATH or --rules";
    }
    if (name == "--rules") {
        return "--rules NAME comes before or after the PATH, not inside it";
    }
    std::string error = "unknown option " + std::string(name);
    if (inName) {
        error += " in \"" + std::string(path) + "\", which names no file";
    }
    return error;
}

// Control characters written as escapes, so that what the user typed prints as one line.
std::string printable(std::string_view text) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        // UTF-8 bytes from 0x80 up are negative where char is signed and would be taken for
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0xF];
        }
    }
    return out;
}

} // namespace

std::string joinArguments(int argumentCount, const char* const* arguments) {
    std::string joined;
    // Starts after the program's name; a count of 0 or 1 gives an empty text.
    for (int index = 1; index < argumentCount; ++index) {
        if (index > 1) {
            joined += ' ';
        }
        joined += arguments[index];
    }
    return joined;
}

CommandLineRequest classifyCommandLine(std::string_view commandLine) {
    if (commandLine == "--help" || commandLine == "-h") {
        return CommandLineRequest::showUsage;
    }
    if (commandLine == "--version") {
        return CommandLineRequest::showVersion;
    }
    return CommandLineRequest::runProgram;
}

std::string_view withoutTrailingBlanks(std::string_view commandLine) {
    while (!commandLine.empty() && isBlank(commandLine.back())) {
        commandLine.remove_suffix(1);
    }
    return commandLine;
}

bool somethingIsAt(std::string_view commandLinePath) {
    std::error_code error;
    const std::string path = stripPathQuotes(commandLinePath);
    // symlink_status looks at the link itself, not its target, and the error_code overload reports
    // a failed lookup without throwing.
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(
                                platform::pathFromUtf8(path), error));
}

DesktopCommandLine parseDesktopCommandLine(std::string_view commandLine, const PathLookup& exists) {
    DesktopCommandLine parsed;
    parsed.request = classifyCommandLine(commandLine);
    // A quoted path's name ends at its closing quote: the words after it are options.
    const bool quoted = commandLine.starts_with('"');
    // The lookup comes last, so it runs only for a non-empty, unquoted line that is no request of
    // its own.
    if (parsed.request != CommandLineRequest::runProgram || commandLine.empty() ||
        (!quoted && exists(commandLine))) {
        parsed.path = parsed.request == CommandLineRequest::runProgram ? commandLine : "";
        return parsed;
    }

    const RulesOption leading = takeRulesOption(commandLine);
    if (!leading.error.empty()) {
        return usageError(leading.error);
    }
    parsed.rules = leading.choice;
    std::string_view path = leading.rest;
    // The offset counts from the start of path, not of commandLine. With "game.ch8 --rules chip8"
    // it is 9: the tail goes to takeRulesOption, which expects the option in front, and the head
    // "game.ch8 " loses its blank.
    if (const std::optional<std::size_t> start = trailingRulesOption(wordsOf(path))) {
        const RulesOption trailing = takeRulesOption(path.substr(*start));
        if (!trailing.error.empty()) {
            return usageError(trailing.error);
        }
        if (parsed.rules) {
            return usageError("--rules is given twice");
        }
        parsed.rules = trailing.choice;
        path = withoutTrailingBlanks(path.substr(0, *start));
    }
    parsed.path = path;

    const std::vector<Word> words = wordsOf(path);
    for (std::size_t index = 0; index < words.size(); ++index) {
        const Word& word = words[index];
        if (!word.quoted() && word.looksLikeAnOption()) {
            const bool unquotedName = !path.starts_with('"');
            // This lookup differs from the first, as the options are gone by now: "my -1.ch8
            // --rules chip8" names no file whole, but "my -1.ch8" may. One hit settles the path
            // for all its words.
            if (unquotedName && exists(path)) {
                return parsed;
            }
            // A first word such as "-x" is reported alone; in "game -x" the message also quotes
            // the path, since the word may belong to a file name.
            return usageError(misplacedOption(word, unquotedName && index > 0, path));
        }
    }
    return parsed;
}

const char* programVersion() {
    return version;
}

std::string usageLine() {
    return "Usage: tinkerloom [--rules NAME] [PATH]";
}

std::string usageText() {
    // Each option label below fills 16 characters, the number also passed to rulesOptionHelp, so
    // change them together.
    return usageLine() +
           "\n"
           "Runs the CHIP-8, SUPER-CHIP, MEGA-CHIP or XO-CHIP program image at PATH in a window.\n"
           "PATH is everything after the program's name but the options (quotes allowed);\n"
           "--rules NAME may also come after it. Without a PATH the window opens with no\n"
           "program: open one with F1 or drop it on the window.\n"
           "\n"
           "Keys: 1 2 3 4 / Q W E R / A S D F / Z X C V are the keypad,\n"
           "F1 Open ROM, F2 Start/Stop, F3 Reset, F4 Config, Esc quits.\n"
           "\n"
           "  --rules NAME  " +
           rulesOptionHelp(": a program in the table of known programs runs by its own "
                           "platform's rules, rate and colours, as it was written, any other by "
                           "tinkerloom's",
                           16, 80) +
           "  --help, -h    print this and exit\n"
           "  --version     print the version and exit\n";
}

// Escaping happens here, so the error in DesktopCommandLine still holds the user's raw characters.
std::string usageErrorText(const std::string& error) {
    return "tinkerloom: " + printable(error) + "\n" + usageLine() + "\n";
}

} // namespace tinkerloom
