/*
 * Turns a rules name into a choice, spells the names out for errors and help, and works out from a
 * choice and the loaded image's table entry which rules hold. The name list and the help text both
 * walk platformTable, so a row added there appears in each. The help text takes its default mark
 * from a RulesChoice made with no values, so it follows that struct's initialisers.
 */
#include "known_programs/rules_choice.hpp"

namespace tinkerloom {

namespace {

constexpr std::uint32_t framesPerSecond = 60;

// `text` in lines of at most `width` columns, broken at blanks, the first starting at column
// `indent` (after what the caller has written there) and the others after `indent` blanks;
// ends with a newline. A word longer than a line has one to itself.
std::string wrapAtBlanks(std::string_view text, std::size_t indent, std::size_t width) {
    std::string wrapped;
    std::size_t column = indent;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        // Drops just the one blank after the word; when no blank is left, the text becomes empty
        // and the loop ends after this word.
        text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
        // A column past the indent means the line already holds a word, and the 1 is the blank
        // before the next. With width 20, a word of 6 still fits at column 13 (13 + 1 + 6 = 20)
        // but breaks the line at 14. The first word of a line passes both branches, so an overlong
        // one causes no empty line.
        if (column > indent && column + 1 + word.size() > width) {
            wrapped += '\n';
            wrapped.append(indent, ' ');
            column = indent;
        } else if (column > indent) {
            wrapped += ' ';
            ++column;
        }
        wrapped += word;
        column += word.size();
    }
    return wrapped + '\n';
}

} // namespace

std::optional<RulesChoice> rulesChoiceFromName(std::string_view name) {
    if (name == byProgramName) {
        // The platform is filled in with the default so that this equals a RulesChoice made with
        // no values.
        return RulesChoice{true, defaultPlatform};
    }
    if (const std::optional<Platform> platform = platformFromShortName(name)) {
        return RulesChoice{false, *platform};
    }
    return std::nullopt;
}

std::string rulesChoiceNames() {
    std::string names;
    for (const PlatformRow& row : platformTable) {
        names += row.shortName;
        names += ", ";
    }
    names += byProgramName;
    return names;
}

std::string rulesOptionHelp(std::string_view byProgramMeaning, std::size_t indent,
                            std::size_t width) {
    constexpr RulesChoice startChoice{};
    constexpr std::string_view defaultMark = " (the default)";
    std::string text = "run by the rule set NAME:";
    for (const PlatformRow& row : platformTable) {
        text += ' ';
        text += row.shortName;
        if (!startChoice.byProgram && row.platform == startChoice.platform) {
            text += defaultMark;
        }
        text += ',';
    }
    text += " or ";
    text += byProgramName;
    if (startChoice.byProgram) {
        text += defaultMark;
    }
    // Joined on with no blank between, so the caller's text has to bring its own blank or
    // punctuation.
    text += byProgramMeaning;
    return wrapAtBlanks(text, indent, width);
}

RulesInForce resolveRules(const RulesChoice& choice, const std::optional<KnownProgram>& program) {
    RulesInForce inForce;
    // A fixed rule set ignores the table's entry even for a known image: rate, colours and title
    // stay empty.
    if (!choice.byProgram) {
        inForce.rules = defaultRuleSet(choice.platform);
        return inForce;
    }
    if (!program) {
        inForce.rules = defaultRuleSet(defaultPlatform);
        return inForce;
    }
    inForce.rules = ruleSetOf(*program);
    // A count of 0 means the table gives none, so the rate stays empty rather than 0; 15
    // instructions a frame give 900 Hz.
    if (program->instructionsPerFrame > 0) {
        inForce.cpuHz = program->instructionsPerFrame * framesPerSecond;
    }
    if (hasPlaneColours(program->platform)) {
        inForce.planeColours = program->colours;
    }
    inForce.programTitle = program->title;
    return inForce;
}

} // namespace tinkerloom
