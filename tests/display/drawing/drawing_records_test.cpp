// The pictures, byte for byte: what tinkerloom-run prints with --ascii and --state, and the
// screenshot it writes with --screenshot, after several instruction counts, for every program
// in the shared roms folder and for our own programs that draw in every mode (programs/), by
// the default rules (--rules tinkerloom) and by the rule sets a program's variants name.
// Changing how the display engine works must change none of it.
//
// drawing_records.tsv beside this file holds, for each run, the FNV-1a hashes of the three
// outputs and a summary of the state (registers, modes, frames, the hashes of display memory
// and frame image), so that a failure can say what differs. To record again after a change
// that is meant to change the pictures (and only then), with the shared roms folder present:
//
//     TINKERLOOM_RECORD_DRAWING=1 build/bin/tinkerloom_drawing_records_test
//
// A failing run leaves its outputs in drawing-records-failures/ of the build folder.
#include "tests/support/process.hpp"
#include "tests/support/runner_state.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace support = tinkerloom::support;

const fs::path romsFolder = TINKERLOOM_ROMS_DIR;
const fs::path ownProgramsFolder = TINKERLOOM_DRAWING_PROGRAMS_DIR;
const fs::path recordsFile = TINKERLOOM_DRAWING_RECORDS;
const fs::path failuresFolder = TINKERLOOM_DRAWING_FAILURES_DIR;

// Every run holds these keys, so that programs that wait for keys go on drawing.
const std::vector<std::string> keyHolds = {
    "5@1500-1900",   "4@2600-2900",   "6@4000-4400",   "8@6000-6300",   "A@9000-9300",
    "7@14000-14500", "2@22000-22400", "0@28000-28300", "5@60000-60500", "1@150000-150500"};

// Instruction counts at the default rate (600 per second, a frame every ten instructions),
// and one long run at 100,000 per second, where a frame shows some 1,700 instructions of
// drawing at once.
const std::vector<std::uint64_t> countsAtDefaultRate = {100, 2000, 30000};
constexpr std::uint64_t countAtHighRate = 300000;
const std::string highRate = "--rate 100000";

// One program with one set of options, run to each of the counts.
struct Variant {
    std::string program; // "roms/<path in the roms folder>" or "own/<name>"
    std::string options; // extra runner options, separated by blanks
};

// Names the case in a failure.
void PrintTo(const Variant& testCase, std::ostream* os) {
    *os << testCase.program << (testCase.options.empty() ? "" : " " + testCase.options);
}

struct RunCase {
    Variant variant;
    std::string options; // the variant's and the rate's
    std::uint64_t instructions = 0;
};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> splitBlanks(const std::string& text) {
    std::istringstream stream(text);
    return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

std::string joined(const std::string& a, const std::string& b) {
    return a.empty() ? b : b.empty() ? a : a + " " + b;
}

bool isMegaChipProgram(const std::string& program) {
    return program.find("megachip") != std::string::npos ||
           program.find("mega_") != std::string::npos ||
           program.find("mode_switches") != std::string::npos;
}

// The variants of one program: test programs that read a platform number at 0x1FF get each
// of theirs, MEGA-CHIP programs run with Mega Smooth on and off.
// The rule sets a program also runs by: test programs by each platform number with the rule
// set that matches it, programs written for another platform by that platform's, and our own
// programs by the rule sets whose edges, modes and planes they exercise.
std::vector<std::string> ruleSetOptionsOf(const std::string& program) {
    if (program.find("5-quirks") != std::string::npos) {
        return {"--rules chip8 --poke 0x1FF=1", "--rules superchip-1.1 --poke 0x1FF=2",
                "--rules xo-chip --poke 0x1FF=3", "--rules superchip-1.1 --poke 0x1FF=4",
                "--rules superchip-legacy --poke 0x1FF=4"};
    }
    if (program.find("8-scrolling") != std::string::npos) {
        return {"--rules superchip-1.1 --poke 0x1FF=2", "--rules superchip-1.1 --poke 0x1FF=3",
                "--rules xo-chip --poke 0x1FF=4", "--rules xo-chip --poke 0x1FF=5"};
    }
    if (program.rfind("roms/xo-chip/", 0) == 0) {
        return {"--rules xo-chip"};
    }
    if (program == "roms/chip8-test-suite/bin/3-corax+.ch8" ||
        program == "roms/chip8-test-suite/bin/4-flags.ch8") {
        return {"--rules chip8", "--rules superchip-1.1"};
    }
    if (program == "own/lores_edges") {
        return {"--rules chip8", "--rules modern-chip8", "--rules xo-chip"};
    }
    if (program == "own/hires_1260") {
        return {"--rules chip8"};
    }
    if (program == "own/mode_switches") {
        return {"--rules megachip"};
    }
    if (program == "own/extended_scrolls") {
        return {"--rules superchip-1.0", "--rules superchip-1.1", "--rules xo-chip"};
    }
    return {};
}

std::vector<Variant> variantsOf(const std::string& program) {
    if (program == "own/xo_planes") {
        return {{program, "--rules xo-chip"}};
    }
    std::vector<std::string> pokes = {""};
    if (program.find("5-quirks") != std::string::npos) {
        pokes = {"--poke 0x1FF=1", "--poke 0x1FF=2", "--poke 0x1FF=3", "--poke 0x1FF=4"};
    } else if (program.find("8-scrolling") != std::string::npos) {
        pokes = {"--poke 0x1FF=1", "--poke 0x1FF=2", "--poke 0x1FF=3"};
    }
    std::vector<std::string> smooth = {""};
    if (isMegaChipProgram(program)) {
        smooth.push_back("--no-mega-smooth");
    }
    std::vector<Variant> variants;
    for (const std::string& poke : pokes) {
        for (const std::string& mode : smooth) {
            variants.push_back({program, joined(poke, mode)});
        }
    }
    for (const std::string& rules : ruleSetOptionsOf(program)) {
        variants.push_back({program, rules});
    }
    return variants;
}

std::vector<std::string> romPrograms() {
    std::vector<std::string> programs;
    if (!fs::is_directory(romsFolder)) {
        return programs;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(romsFolder)) {
        if (entry.is_regular_file() && lowerCase(entry.path().extension().string()) == ".ch8") {
            programs.push_back("roms/" + entry.path().lexically_relative(romsFolder).string());
        }
    }
    std::sort(programs.begin(), programs.end());
    return programs;
}

const std::vector<std::string> ownPrograms = {"own/lores_edges",      "own/hires_1260",
                                              "own/extended_scrolls", "own/mode_switches",
                                              "own/mega_palette",     "own/xo_planes"};

std::vector<Variant> allVariants() {
    std::vector<std::string> programs = romPrograms();
    programs.insert(programs.end(), ownPrograms.begin(), ownPrograms.end());
    std::vector<Variant> variants;
    for (const std::string& program : programs) {
        for (const Variant& variant : variantsOf(program)) {
            variants.push_back(variant);
        }
    }
    return variants;
}

std::vector<RunCase> casesOf(const Variant& variant) {
    std::vector<RunCase> cases;
    for (std::uint64_t count : countsAtDefaultRate) {
        cases.push_back({variant, variant.options, count});
    }
    cases.push_back({variant, joined(variant.options, highRate), countAtHighRate});
    return cases;
}

fs::path programPath(const std::string& program) {
    if (program.rfind("roms/", 0) == 0) {
        return romsFolder / program.substr(5);
    }
    return ownProgramsFolder / (program.substr(4) + ".ch8");
}

// ---- Running tinkerloom-run ----------------------------------------------------------------

struct Outputs {
    std::string failure; // why the run could not be made, if it could not
    std::string ascii;
    std::string state;
    std::string screenshot;
};

std::string readBytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::vector<std::string> runnerArguments(const RunCase& run, const fs::path& screenshot) {
    std::vector<std::string> arguments = {"--instructions", std::to_string(run.instructions),
                                          "--ascii",        "--state",
                                          "--screenshot",   screenshot.string()};
    for (const std::string& hold : keyHolds) {
        arguments.push_back("--key");
        arguments.push_back(hold);
    }
    const std::vector<std::string> options = splitBlanks(run.options);
    // A variant that names no rule set records the default rules, named: without --rules the
    // runner runs a program the table knows by its platform's rules instead.
    if (std::find(options.begin(), options.end(), "--rules") == options.end()) {
        arguments.insert(arguments.end(), {"--rules", "tinkerloom"});
    }
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(programPath(run.variant.program).string());
    return arguments;
}

// The command, as it can be typed into a shell.
std::string commandLine(const std::vector<std::string>& arguments) {
    std::string line = fs::path(TINKERLOOM_RUN_EXECUTABLE).filename().string();
    for (const std::string& argument : arguments) {
        line += argument.find_first_of(" ()&'[]") == std::string::npos ? " " + argument
                                                                       : " '" + argument + "'";
    }
    return line;
}

Outputs runCase(const RunCase& run, const fs::path& folder) {
    Outputs outputs;
    fs::create_directories(folder);
    const fs::path screenshot = folder / "screenshot.png";
    std::vector<std::string> command{TINKERLOOM_RUN_EXECUTABLE};
    const std::vector<std::string> arguments = runnerArguments(run, screenshot);
    command.insert(command.end(), arguments.begin(), arguments.end());
    const support::ProcessResult result = support::runProcess(command);
    // Kept beside the screenshot, for a failure to be looked into.
    std::ofstream(folder / "stdout", std::ios::binary) << result.out;
    std::ofstream(folder / "stderr", std::ios::binary) << result.err;
    if (result.exitCode != 0) {
        outputs.failure = "tinkerloom-run ended with status " + std::to_string(result.exitCode) +
                          ": " + result.err;
        return outputs;
    }
    // The screen as text comes first, the state is the line that starts with '{'.
    const std::string& out = result.out;
    const std::size_t state = out.rfind("\n{");
    const std::size_t split = state == std::string::npos ? 0 : state + 1;
    outputs.ascii = out.substr(0, split);
    outputs.state = out.substr(split);
    outputs.screenshot = readBytes(screenshot);
    return outputs;
}

// ---- Records ---------------------------------------------------------------------------------

std::string fnvText(const std::string& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (unsigned char byte : bytes) {
        hash = (hash ^ byte) * 0x100000001B3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The value of "name" in the runner's --state line as text: a string without its quotes,
// anything else as JSON writes it; "?" when there is none.
std::string jsonValue(const std::string& state, const std::string& name) {
    const nlohmann::json json = support::stateOf(state);
    if (json.is_discarded() || !json.contains(name)) {
        return "?";
    }
    const nlohmann::json& value = json[name];
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The fields of the state that drawing decides, or that a drawing fault soon changes.
const std::vector<std::string> summaryFields = {
    "pc", "i", "v", "hires", "extended", "mega", "frames", "stop", "displayHash", "imageHash"};

std::string stateSummary(const std::string& state) {
    std::string summary;
    for (const std::string& field : summaryFields) {
        summary = joined(summary, field + "=" + jsonValue(state, field));
    }
    return summary;
}

struct Record {
    std::string program;
    std::string options;
    std::uint64_t instructions = 0;
    std::string stateHash;
    std::string asciiHash;
    std::string screenshotHash;
    std::string summary;

    std::string key() const { return program + "|" + options + "|" + std::to_string(instructions); }
};

Record recordOf(const RunCase& run, const Outputs& outputs) {
    return {run.variant.program,        run.options,
            run.instructions,           fnvText(outputs.state),
            fnvText(outputs.ascii),     fnvText(outputs.screenshot),
            stateSummary(outputs.state)};
}

const char* const recordsHeader =
    "# Recorded outputs of tinkerloom-run: see drawing_records_test.cpp, which makes them\n"
    "# (TINKERLOOM_RECORD_DRAWING=1) and checks them. One run per line, tab-separated:\n"
    "# program, options, --instructions, FNV-1a 64 of the --state line, of the --ascii text\n"
    "# and of the --screenshot file, and a summary of the state.\n";

std::map<std::string, Record> readRecords() {
    std::map<std::string, Record> records;
    std::ifstream stream(recordsFile);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;
             start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        fields.push_back(line.substr(start));
        if (fields.size() != 7) {
            continue;
        }
        Record record{fields[0], fields[1], std::stoull(fields[2]), fields[3], fields[4],
                      fields[5], fields[6]};
        records[record.key()] = record;
    }
    return records;
}

void writeRecords(const std::vector<Record>& records) {
    std::ofstream stream(recordsFile, std::ios::trunc);
    stream << recordsHeader;
    for (const Record& record : records) {
        stream << record.program << '\t' << record.options << '\t' << record.instructions << '\t'
               << record.stateHash << '\t' << record.asciiHash << '\t' << record.screenshotHash
               << '\t' << record.summary << '\n';
    }
}

// "pc=512 i=768" against "pc=514 i=768": "pc 512 -> 514".
std::string summaryDifferences(const std::string& recorded, const std::string& actual) {
    const std::vector<std::string> before = splitBlanks(recorded);
    const std::vector<std::string> after = splitBlanks(actual);
    std::string differences;
    for (std::size_t k = 0; k < std::max(before.size(), after.size()); ++k) {
        const std::string a = k < before.size() ? before[k] : "";
        const std::string b = k < after.size() ? after[k] : "";
        if (a != b) {
            const std::string name = a.substr(0, a.find('='));
            differences += "\n      " + name + ": " + a.substr(a.find('=') + 1) + " -> " +
                           b.substr(b.find('=') + 1);
        }
    }
    return differences;
}

std::string caseName(const Variant& variant) {
    std::string name = joined(variant.program, variant.options);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// ---- The tests -------------------------------------------------------------------------------

class DrawingRecords : public ::testing::TestWithParam<Variant> {};

TEST_P(DrawingRecords, OutputsAreAsRecorded) {
    const Variant& variant = GetParam();
    const std::map<std::string, Record> records = readRecords();
    const fs::path folder = failuresFolder / caseName(variant);
    for (const RunCase& run : casesOf(variant)) {
        const fs::path runFolder = folder / std::to_string(run.instructions);
        const std::string what = commandLine(runnerArguments(run, runFolder / "screenshot.png"));
        const auto recorded = records.find(
            Record{run.variant.program, run.options, run.instructions, {}, {}, {}, {}}.key());
        if (recorded == records.end()) {
            ADD_FAILURE() << "no record of " << what
                          << "\n  (a new program or case: record again, see the top of "
                             "drawing_records_test.cpp)";
            continue;
        }
        const Outputs outputs = runCase(run, runFolder);
        if (!outputs.failure.empty()) {
            ADD_FAILURE() << what << ": " << outputs.failure;
            continue;
        }
        const Record actual = recordOf(run, outputs);
        const Record& expected = recorded->second;
        std::string differences;
        if (actual.stateHash != expected.stateHash) {
            const std::string fields = summaryDifferences(expected.summary, actual.summary);
            differences += "\n  --state differs" +
                           (fields.empty() ? std::string(" in fields outside the summary (the "
                                                         "JSON text itself changed?):\n      ") +
                                                 outputs.state
                                           : std::string(":") + fields);
        }
        if (actual.asciiHash != expected.asciiHash) {
            differences += "\n  --ascii differs";
        }
        if (actual.screenshotHash != expected.screenshotHash) {
            differences += "\n  --screenshot differs";
            if (actual.summary == expected.summary) {
                differences += " (the presented picture or palette, or the PNG encoder)";
            }
        }
        if (differences.empty()) {
            fs::remove_all(runFolder);
        } else {
            ADD_FAILURE() << what << ":" << differences << "\n  the outputs of this run are in "
                          << runFolder.string()
                          << "\n  if the pictures are meant to change, record again (see the "
                             "top of drawing_records_test.cpp)";
        }
    }
    if (fs::is_directory(folder) && fs::is_empty(folder)) {
        fs::remove(folder);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, DrawingRecords, ::testing::ValuesIn(allVariants()),
                         [](const ::testing::TestParamInfo<Variant>& param) {
                             return caseName(param.param);
                         });

TEST(DrawingRecordsTable, HasNoRecordOfARunThatNoLongerExists) {
    if (!fs::is_directory(romsFolder)) {
        GTEST_SKIP() << "no test programs at " << romsFolder
                     << ": the records of the shared programs cannot be told apart";
    }
    std::map<std::string, Record> records = readRecords();
    ASSERT_FALSE(records.empty()) << "no records in " << recordsFile;
    for (const Variant& variant : allVariants()) {
        for (const RunCase& run : casesOf(variant)) {
            records.erase(
                Record{variant.program, run.options, run.instructions, {}, {}, {}, {}}.key());
        }
    }
    for (const auto& [key, record] : records) {
        ADD_FAILURE() << "a record of a run that no longer exists: " << key;
    }
}

// Runs every case and writes the records file anew.
int recordAll() {
    if (!fs::is_directory(romsFolder)) {
        std::fprintf(stderr, "no test programs at %s: nothing recorded\n",
                     romsFolder.string().c_str());
        return 1;
    }
    std::vector<Record> records;
    const fs::path folder = failuresFolder / "recording";
    for (const Variant& variant : allVariants()) {
        for (const RunCase& run : casesOf(variant)) {
            const Outputs outputs = runCase(run, folder);
            if (!outputs.failure.empty()) {
                std::fprintf(stderr, "%s: %s\n", run.variant.program.c_str(),
                             outputs.failure.c_str());
                return 1;
            }
            records.push_back(recordOf(run, outputs));
        }
    }
    fs::remove_all(folder);
    writeRecords(records);
    std::printf("recorded %zu runs in %s\n", records.size(), recordsFile.string().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (const char* record = std::getenv("TINKERLOOM_RECORD_DRAWING");
        record != nullptr && std::string(record) == "1") {
        return recordAll();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
