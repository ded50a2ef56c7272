// The table of known programs: digests taken by the system's library, the generated table's
// order, and real images from the conformance and game folders found with what the database
// says of them.
#include "known_programs/known_program.hpp"
#include "known_programs/known_program_table.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace tinkerloom {
namespace {

// A macro set by the build gives the folder. Only the last test reads from it, and that test skips
// itself when an image is absent, so the others need no files.
const std::filesystem::path romsFolder = TINKERLOOM_ROMS_DIR;

// Writes each byte as two lower-case digits, the high half first: 0xDA gives 'd' from 0xDA >> 4
// and 'a' from 0xDA & 0xF. The expected digests below are compared as text, so they must be lower
// case too.
std::string hex(const platform::Sha1Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Takes the string's whole length, so zero bytes inside it are kept.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Binary mode matters: translated line ends would change the bytes and with them the digest. A
// file that cannot be opened gives an empty vector rather than an error, so the caller checks
// first that it exists.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The 56-byte example is there for the padding: with SHA-1's one marker byte and eight length
// bytes it comes to 65, one more than a 64-byte block holds, so a second block is needed.
TEST(Sha1, DigestsMatchTheStandardsExamples) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.input);
        const auto digest = platform::sha1Of(bytesOf(entry.input));
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(hex(*digest), entry.digest);
    }
    // A million 'a's, a long input taken in one call.
    const auto million = platform::sha1Of(std::vector<std::uint8_t>(1'000'000, 'a'));
    ASSERT_TRUE(million.has_value());
    EXPECT_EQ(hex(*million), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(KnownProgramTable, IsSortedWithoutRepeatsSoThatTheLookupFindsEveryEntry) {
    const std::span<const KnownProgramEntry> entries = knownProgramEntries();
    // Only an expectation, so a table of another size still has its order and lookups checked
    // below.
    EXPECT_EQ(entries.size(), 543u) << "the images of resources/program-database/roms.json";
    for (std::size_t index = 1; index < entries.size(); ++index) {
        // Strictly less, so an equal neighbour fails as well as a misplaced one. Checking
        // neighbours is enough to prove the order of the whole table.
        ASSERT_LT(entries[index - 1].sha1, entries[index].sha1) << "entry " << index;
    }
    for (const KnownProgramEntry& entry : entries) {
        const auto found = findKnownProgram(entry.sha1);
        ASSERT_TRUE(found.has_value()) << hex(entry.sha1);
        // Comparing titles shows that the lookup came back with this entry's program and not
        // merely with some entry.
        EXPECT_EQ(found->title, entry.program.title);
    }
}

TEST(KnownProgramTable, UnknownImagesAreNotFound) {
    // The explicit length 2 keeps the zero byte; made from the literal alone, the string would
    // stop at it and hold one byte. Failures print the size because the bytes themselves may not
    // be printable.
    for (const std::string& image :
         {std::string(), std::string("\x12\x00", 2), std::string(4096, '\xFF')}) {
        EXPECT_FALSE(findKnownProgram(bytesOf(image)).has_value()) << image.size() << " bytes";
    }
}

TEST(KnownProgramTable, RealImagesAreFoundWithWhatTheDatabaseSaysOfThem) {
    const struct {
        const char* file;
        const char* title;
        Platform platform;
        // 0 where the database gives no rate, as for the IBM logo.
        std::uint32_t instructionsPerFrame;
        std::optional<PlaneColours> colours;
        Quirks quirks; // the rule set the image runs by
    } cases[] = {
        {"chip8-test-suite/bin/2-ibm-logo.ch8", "CHIP-8 test suite: IBM logo", Platform::chip8, 0,
         std::nullopt, defaultRuleSet(Platform::chip8).quirks},
        {"xo-chip/sk8.ch8", "SK8 H8 1988", Platform::xoChip, 20,
         PlaneColours{0xFFD4D4D4, 0xFF7B0201, 0xFFF2FAF7, 0xFFE7ED3E},
         defaultRuleSet(Platform::xoChip).quirks},
        // Lists no platform: runs on the one whose rules it changes, with its changes.
        {"xo-chip/superOctoTrackXO.ch8", "Super Octo Track XO", Platform::xoChip, 100,
         PlaneColours{0xFF000000, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF},
         [] {
             Quirks quirks = defaultRuleSet(Platform::xoChip).quirks;
             quirks.loadStore = IndexAfterLoadStore::unchanged;
             return quirks;
         }()},
        {"schip-programs/roms/horseyJump.ch8", "Horsey Jump", Platform::superChip11, 20,
         std::nullopt,
         [] {
             // Starting from the platform's defaults states only what differs: these two rules are
             // pinned here, and the others follow the defaults if those change.
             Quirks quirks = defaultRuleSet(Platform::superChip11).quirks;
             quirks.shiftReadsVx = false;
             quirks.loadStore = IndexAfterLoadStore::plusXPlusOne;
             return quirks;
         }()},
        // Two colours only: none for the planes.
        {"schip-programs/roms/snake.ch8", "Snake", Platform::superChip11, 15, std::nullopt,
         defaultRuleSet(Platform::superChip11).quirks},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.file);
        const std::filesystem::path path = romsFolder / entry.file;
        if (!std::filesystem::exists(path)) {
            // Leaves the whole test, not just this case: the first absent image ends the loop and
            // the test is reported as skipped.
            GTEST_SKIP() << "conformance and game programs not found in " << romsFolder;
        }
        // The image's bytes go in here, not a digest, so this covers hashing and lookup together.
        const auto found = findKnownProgram(fileBytes(path));
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->title, entry.title);
        EXPECT_EQ(found->platform, entry.platform);
        EXPECT_EQ(found->instructionsPerFrame, entry.instructionsPerFrame);
        EXPECT_EQ(found->colours, entry.colours);
        // Compares platform and quirks as one rule set, so a rule changed without being listed in
        // the case fails too.
        EXPECT_EQ(ruleSetOf(*found), (RuleSet{entry.platform, entry.quirks}));
    }
}

} // namespace
} // namespace tinkerloom
