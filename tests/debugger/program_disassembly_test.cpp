// The shared test programs under every rule set: their disassembly assembles back, with the
// built tools/chip8asm, to the very bytes; and as they run, every byte of memory an instruction
// changes lies where the watchpoints' bytesWrittenAt said it would.
#include "core/load_program.hpp"
#include "core/platforms.hpp"
#include "core/rule_set.hpp"
#include "debugger/disassembly.hpp"
#include "debugger/memory_writes.hpp"
#include "tests/support/machine_fixture.hpp"
#include "tests/support/process.hpp"
#include "tests/support/roms.hpp"
#include "tests/support/temporary_folder.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <vector>

namespace tinkerloom::test {
namespace {

std::vector<std::filesystem::path> sharedPrograms() {
    std::vector<std::filesystem::path> programs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(support::romsFolder)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".ch8" || extension == ".CH8")) {
            programs.push_back(entry.path());
        }
    }
    std::sort(programs.begin(), programs.end());
    return programs;
}

// Binary mode keeps the bytes as they are on every platform. A file that cannot be opened gives an
// empty vector, not an error.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ProgramDisassembly, EveryProgramAssemblesBackToItsBytesUnderEveryRuleSet) {
    // Comes before sharedPrograms, whose directory iterator throws when the folder cannot be
    // opened.
    SKIP_WITHOUT_ROMS();
    const std::vector<std::filesystem::path> programs = sharedPrograms();
    ASSERT_FALSE(programs.empty()) << "no .ch8 programs under " << support::romsFolder;
    support::TemporaryFolder folder;
    // The round trip holds for data too: the forms of each platform's own instructions must
    // show up as instructions in its programs.
    std::map<std::string, std::size_t> formsSeen{
        {"ld i, long16 ", 0}, {"ld i, long 0x", 0}, {"sprite_width ", 0}, {"plane ", 0},
        {"exit", 0},          {"scroll_down ", 0},  {"drw ", 0}};
    for (const std::filesystem::path& path : programs) {
        const std::vector<std::uint8_t> program = readBytes(path);
        for (const PlatformRow& row : platformTable) {
            const std::string name = std::string(row.shortName) + ".asm";
            const std::vector<DisassembledLine> lines =
                disassembleProgram(program, defaultRuleSet(row.platform));
            for (const DisassembledLine& line : lines) {
                for (auto& [form, seen] : formsSeen) {
                    // Counts add up over all programs and rule sets, so a form needs to appear
                    // only once anywhere.
                    seen += line.text.starts_with(form) ? 1 : 0;
                }
            }
            // The file names depend on the platform alone, so each program reuses the paths of the
            // one before it.
            const std::string source = folder.write(name, listingText(lines));
            const std::string image = (folder / (std::string(row.shortName) + ".bin")).string();
            const support::ProcessResult assembled =
                support::runProcess({TINKERLOOM_CHIP8ASM_PATH, source, "-o", image});
            // Checked before the image is read: if the assembler failed, the path could still hold
            // the image of an earlier program.
            ASSERT_EQ(assembled.exitCode, 0)
                << path.filename() << " under " << row.shortName << ": " << assembled.err;
            // Comparing inside EXPECT_TRUE keeps the bytes of both images out of the failure
            // message, which names the listing instead.
            EXPECT_TRUE(readBytes(image) == program)
                << path.filename() << " under " << row.shortName << " (listing " << source << ")";
        }
    }
    for (const auto& [form, seen] : formsSeen) {
        EXPECT_GT(seen, 0u) << "no line of any program starts with '" << form << "'";
    }
}

// The bytes around I that an instruction could reach (at most 16 from I), before and after.
std::vector<std::uint8_t> bytesNearIndex(const Machine& machine, std::uint32_t index) {
    // Copies the bytes, so the state before an instruction survives its execution. The index must
    // leave 16 bytes before the end of memory.
    const std::uint8_t* start = machine.memory.data() + index;
    return {start, start + 16};
}

TEST(ProgramDisassembly, RunningProgramsWriteOnlyWhereBytesWrittenAtSays) {
    SKIP_WITHOUT_ROMS();
    std::uint64_t writes = 0;
    for (const std::filesystem::path& path : sharedPrograms()) {
        const std::vector<std::uint8_t> program = readBytes(path);
        for (const PlatformRow& row : platformTable) {
            // A new machine for each pair of program and platform, so no run sees memory left by
            // another.
            MachineOnRecorder rig;
            Machine& machine = *rig.machine;
            applyRuleSet(machine, defaultRuleSet(row.platform));
            placeProgramImage(machine, program);
            reset(machine);
            // The steps are capped because a program may loop without end.
            for (int step = 0; step < 20000; ++step) {
                // I, PC and the prediction are all taken before executing, since the instruction
                // may change the registers they depend on.
                const std::uint32_t index = machine.I;
                const std::uint16_t address = machine.PC;
                const std::optional<WrittenBytes> written = bytesWrittenAt(machine);
                const std::vector<std::uint8_t> before = bytesNearIndex(machine, index);
                executeInstruction(machine);
                const std::vector<std::uint8_t> after = bytesNearIndex(machine, index);
                for (std::uint32_t k = 0; k < before.size(); ++k) {
                    // A byte overwritten with the value it already had looks unchanged. The test
                    // therefore shows that changes were predicted, not that each predicted byte
                    // was written.
                    if (before[k] == after[k]) {
                        continue;
                    }
                    ++writes;
                    // The range excludes its end: first 0x300 with count 3 covers 0x300 to 0x302.
                    // With no prediction, any change is unforeseen.
                    const bool foreseen = written && index + k >= written->first &&
                                          index + k < written->first + written->count;
                    ASSERT_TRUE(foreseen)
                        << path.filename() << " under " << row.shortName << ": the instruction at "
                        << address << " changed byte I + " << k << " unforeseen";
                }
            }
        }
    }
    EXPECT_GT(writes, 0u) << "no program wrote memory: the check saw nothing";
}

} // namespace
} // namespace tinkerloom::test
