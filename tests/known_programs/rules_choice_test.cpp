// What the user's choice of rules comes to for a loaded image: a chosen rule set holds for
// every image; "by program" takes a known image's rules, rate, colours and title from the
// table, and the default rules for an unknown image.
#include "known_programs/rules_choice.hpp"

#include <gtest/gtest.h>
#include <string>

namespace tinkerloom {
namespace {

// Reads two hex digits for each byte of the digest, so text that begins "b9bb" gives 0xB9 and then
// 0xBB. The text must hold 40 digits for the 20 bytes of a SHA-1; with fewer, substr or stoi
// throws.
platform::Sha1Digest digestOf(std::string_view hexText) {
    platform::Sha1Digest digest{};
    for (std::size_t index = 0; index < digest.size(); ++index) {
        digest[index] = static_cast<std::uint8_t>(
            std::stoi(std::string(hexText.substr(index * 2, 2)), nullptr, 16));
    }
    return digest;
}

// A missing digest is reported with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The test then goes on with an empty optional, which resolveRules takes as an unknown
// image.
std::optional<KnownProgram> known(std::string_view hexText) {
    const auto program = findKnownProgram(digestOf(hexText));
    EXPECT_TRUE(program.has_value()) << hexText << " is in the table";
    return program;
}

// Builds an expected rule set from the platform's defaults, so a case spells out only what
// differs. The callback is a plain function pointer, so a lambda passed here must capture nothing.
RuleSet withChanges(Platform platform, void (*change)(Quirks&)) {
    RuleSet rules = defaultRuleSet(platform);
    change(rules.quirks);
    return rules;
}

TEST(RulesChoice, NamesAreTheShortNamesAndByProgram) {
    EXPECT_EQ(rulesChoiceFromName("by-program"), (RulesChoice{true, defaultPlatform}));
    for (const PlatformRow& entry : platformTable) {
        EXPECT_EQ(rulesChoiceFromName(entry.shortName), (RulesChoice{false, entry.platform}));
        EXPECT_NE(rulesChoiceNames().find(entry.shortName), std::string::npos);
    }
    EXPECT_NE(rulesChoiceNames().find("by-program"), std::string::npos);
    // Names are matched exactly: a change of case, a space for a hyphen, an added or dropped
    // hyphen or a leading space is enough to be refused.
    for (const char* wrong :
         {"", "by program", "By-Program", "CHIP8", "chip-8", "xochip", " chip8"}) {
        EXPECT_FALSE(rulesChoiceFromName(wrong).has_value()) << '"' << wrong << '"';
    }
}

TEST(RulesChoice, ResolvesToTheRulesRateColoursAndTitleInForce) {
    const auto ibmLogo = known("b9bbc12cee3f7b9d3b1f69161f7d7a2d86953379");
    const auto sub8 = known("64536d549c986e9edf25de9fa89db60d2ade85c0");       // XO-CHIP
    const auto knight = known("fcecf90496dadd214486a7a769e3a07f2b8f4eab");     // SUPER-CHIP first
    const auto horseyJump = known("df5ced9c20d00bf7be7d3361d76f27d0d577abfb"); // changed rules
    const auto neatBoy = known("440c5fbe9f5f840e76c308738fb0d37772d66674");    // XO-CHIP, clips
    const RulesChoice byProgram{true, Platform::tinkerloom};
    // Differs from byProgram in the flag alone. With sub8 the flag decides between the XO-CHIP
    // rules of the table and Tinkerloom's own.
    const RulesChoice tinkerloom{false, Platform::tinkerloom};
    const PlaneColours sub8Colours{0xFF000000, 0xFFFFFFFF, 0xFFFF6600, 0xFF662200};
    const PlaneColours neatBoyColours{0xFF100010, 0xFFE6E6FA, 0xFFFF1493, 0xFFFF1493};

    // Expected values stand in the order rules, rate, colours, title. An empty choice tests what a
    // default-constructed RulesChoice means. Knight keeps its rate of 12000 and its title but gets
    // no plane colours, because its platform is not XO-CHIP.
    const struct {
        const char* name;
        RulesChoice choice;
        std::optional<KnownProgram> program;
        RulesInForce expected;
    } cases[] = {
        {"the default is by program: unknown image",
         {},
         std::nullopt,
         {defaultRuleSet(Platform::tinkerloom), std::nullopt, std::nullopt, std::nullopt}},
        {"the default is by program: known image",
         {},
         sub8,
         {defaultRuleSet(Platform::xoChip), 3600, sub8Colours, "Sub-Terr8nia"}},
        {"Tinkerloom's rule set holds for a known image",
         tinkerloom,
         sub8,
         {defaultRuleSet(Platform::tinkerloom), std::nullopt, std::nullopt, std::nullopt}},
        {"a chosen rule set holds for a known image",
         {false, Platform::chip8},
         sub8,
         {defaultRuleSet(Platform::chip8), std::nullopt, std::nullopt, std::nullopt}},
        {"a chosen rule set holds for an unknown image",
         {false, Platform::xoChip},
         std::nullopt,
         {defaultRuleSet(Platform::xoChip), std::nullopt, std::nullopt, std::nullopt}},
        {"by program, unknown image",
         byProgram,
         std::nullopt,
         {defaultRuleSet(Platform::tinkerloom), std::nullopt, std::nullopt, std::nullopt}},
        {"by program, no rate or colours given",
         byProgram,
         ibmLogo,
         {defaultRuleSet(Platform::chip8), std::nullopt, std::nullopt,
          "CHIP-8 test suite: IBM logo"}},
        {"by program, XO-CHIP with rate and colours",
         byProgram,
         sub8,
         {defaultRuleSet(Platform::xoChip), 3600, sub8Colours, "Sub-Terr8nia"}},
        {"by program, four colours but not XO-CHIP",
         byProgram,
         knight,
         {defaultRuleSet(Platform::superChip11), 12000, std::nullopt, "Knight"}},
        {"by program, the image's own changes",
         byProgram,
         horseyJump,
         {withChanges(Platform::superChip11,
                      [](Quirks& quirks) {
                          // Just these two members are set; the other quirks stay as
                          // defaultRuleSet gives them for superChip11.
                          quirks.shiftReadsVx = false;
                          quirks.loadStore = IndexAfterLoadStore::plusXPlusOne;
                      }),
          1200, std::nullopt, "Horsey Jump"}},
        {"by program, XO-CHIP that clips",
         byProgram,
         neatBoy,
         {withChanges(Platform::xoChip, [](Quirks& quirks) { quirks.wrapSprites = false; }), 60000,
          neatBoyColours, "Super NeatBoy"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const RulesInForce inForce = resolveRules(entry.choice, entry.program);
        EXPECT_EQ(inForce.rules, entry.expected.rules);
        EXPECT_EQ(inForce.cpuHz, entry.expected.cpuHz);
        EXPECT_EQ(inForce.planeColours, entry.expected.planeColours);
        EXPECT_EQ(inForce.programTitle, entry.expected.programTitle);
    }
}

// The help of --rules lists every rule set and by program, the default, in lines that keep to the
// width, each after the option's column.
TEST(RulesChoice, TheOptionsHelpListsEveryNameWithinTheWidth) {
    // Two indents show that the wrapping follows the argument. The text keeps 40 columns in both:
    // the width is 56 for an indent of 16, and 62 for 22.
    for (const std::size_t indent : {16u, 22u}) {
        const std::size_t width = indent + 40;
        const std::string help = rulesOptionHelp(": the rest of the sentence", indent, width);
        SCOPED_TRACE(help);
        // This has to be an ASSERT, because calling back() on an empty string is undefined.
        ASSERT_FALSE(help.empty());
        EXPECT_EQ(help.back(), '\n');
        std::string words; // the help again on one line
        std::size_t start = 0;
        for (std::size_t end = help.find('\n'); end != std::string::npos;
             start = end + 1, end = help.find('\n', start)) {
            std::string_view line = std::string_view(help).substr(start, end - start);
            // The first line comes without its indent, as it follows the option's name on the same
            // row, so the indent is added. Later lines carry theirs. At indent 16 and width 56,
            // the first may hold 40 characters and the others 56 with their spaces.
            EXPECT_LE(indent + (start == 0 ? line.size() : line.size() - indent), width) << line;
            if (start > 0) {
                EXPECT_EQ(line.substr(0, indent), std::string(indent, ' '));
                EXPECT_NE(line[indent], ' ');
                line.remove_prefix(indent);
                // Each line break becomes one space, which undoes the wrapping. A line that ended
                // in a space would leave two here and fail the comparison below.
                words += ' ';
            }
            words += line;
        }
        EXPECT_EQ(start, help.size()) << "nothing after the last newline";
        // Built from platformTable, in its order, so a new row must also appear in the help.
        std::string expected = "run by the rule set NAME:";
        for (const PlatformRow& row : platformTable) {
            expected += " " + std::string(row.shortName) + ",";
        }
        EXPECT_EQ(words, expected + " or by-program (the default): the rest of the sentence");
    }
}

} // namespace
} // namespace tinkerloom
