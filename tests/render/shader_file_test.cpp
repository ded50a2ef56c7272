// Where shaders.fx is found: the working directory first, then the installed copy.
#include "render/shader_file.hpp"
#include "tests/support/temporary_folder.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace tinkerloom::test {

using support::ScopedWorkingDirectory;
namespace {

namespace fs = std::filesystem;

// Where an executable in `binFolder` keeps its data: share/tinkerloom beside bin/ on Linux, its
// own folder on Windows.
fs::path installedShaderFile(const fs::path& binFolder) {
    // Normalising works on the text alone, so the path compares equal to the one from
    // locateShaderFile even when nothing exists there.
    return (binFolder / TINKERLOOM_DATA_FROM_EXECUTABLE / "shaders.fx").lexically_normal();
}

// What stands at a candidate path; directory means a directory that itself bears the name
// shaders.fx.
enum class Place { nothing, file, directory };

struct LookupCase {
    const char* name;
    Place inWorkingDirectory;
    Place installed;
    bool expectFound;
    // Has no effect when nothing is found: the test then expects the working directory candidate
    // as the path.
    bool expectWorkingDirectory; // else the installed copy, when found
};

// Test names say which case failed; this keeps gtest from printing the bytes.
void PrintTo(const LookupCase& value, std::ostream* out) {
    *out << value.name;
}

class ShaderFileLookupTest : public ::testing::TestWithParam<LookupCase> {};

// Makes the parent folders even for Place::nothing, so that only the last part of the path is
// missing.
void place(const fs::path& path, Place what) {
    fs::create_directories(path.parent_path());
    if (what == Place::file) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the lookup.
        std::ofstream(path) << "// shader\n";
    } else if (what == Place::directory) {
        fs::create_directories(path);
    }
}

TEST_P(ShaderFileLookupTest, FindsTheRightCopy) {
    const LookupCase& lookup = GetParam();
    ScopedWorkingDirectory root;
    const fs::path workingDirectory = root.path() / "work";
    // No file is made at this path; the lookup needs only the name, to find the folder beside it.
    const fs::path executable = root.path() / "prefix" / "bin" / "tinkerloom";
    const fs::path installed = installedShaderFile(root.path() / "prefix" / "bin");
    fs::create_directories(workingDirectory);
    place(workingDirectory / "shaders.fx", lookup.inWorkingDirectory);
    place(installed, lookup.installed);

    const ShaderFileLocation location = locateShaderFile(workingDirectory, executable);
    EXPECT_EQ(location.found, lookup.expectFound);
    // Both candidates are reported whether or not a file was found, because the message for a
    // missing file names both places.
    EXPECT_EQ(location.installedCandidate, installed);
    EXPECT_EQ(location.workingDirectoryCandidate, workingDirectory / "shaders.fx");
    const fs::path expected = lookup.expectFound && !lookup.expectWorkingDirectory
                                  ? installed
                                  : workingDirectory / "shaders.fx";
    EXPECT_EQ(location.path, expected);
}

// A directory named shaders.fx never counts as the shader file: in the working directory it gives
// way to an installed file, and in both places it means not found.
INSTANTIATE_TEST_SUITE_P(
    Places, ShaderFileLookupTest,
    ::testing::Values(
        LookupCase{"WorkingDirectoryWins", Place::file, Place::file, true, true},
        LookupCase{"OnlyWorkingDirectory", Place::file, Place::nothing, true, true},
        LookupCase{"OnlyInstalled", Place::nothing, Place::file, true, false},
        LookupCase{"ADirectoryIsNotAFile", Place::directory, Place::file, true, false},
        LookupCase{"Neither", Place::nothing, Place::nothing, false, true},
        LookupCase{"OnlyDirectories", Place::directory, Place::directory, false, true}),
    [](const auto& suiteCase) { return std::string(suiteCase.param.name); });

TEST(ShaderFileLookup, TheInstalledPathIsRelativeToTheExecutablesFolder) {
    const ShaderFileLocation location =
        locateShaderFile("/nowhere/at/all", "/opt/tinkerloom/bin/tinkerloom");
    EXPECT_EQ(location.installedCandidate, installedShaderFile("/opt/tinkerloom/bin"));
}

TEST(ShaderFileLookup, AMissingFileIsDescribedWithBothPlaces) {
    const ShaderFileLocation location =
        locateShaderFile("/nowhere/at/all", "/opt/tinkerloom/bin/tinkerloom");
    ASSERT_FALSE(location.found);
    // In C++20 u8string() holds char8_t, which does not convert to std::string, so the bytes are
    // copied through iterators below.
    const std::u8string installed = installedShaderFile("/opt/tinkerloom/bin").u8string();
    EXPECT_EQ(describeMissingShaderFile(location),
              "shaders.fx is neither in the working directory (/nowhere/at/all) nor at " +
                  std::string(installed.begin(), installed.end()));
}

TEST(ShaderFileLookup, TheCurrentWorkingDirectoryIsReadAtEachCall) {
    ScopedWorkingDirectory first;
    first.write("shaders.fx", "one");
    EXPECT_EQ(locateShaderFile().path, first.path() / "shaders.fx");
    // Made while first is still alive and destroyed before it, so the working directory steps back
    // to first's folder before that one is removed.
    ScopedWorkingDirectory second;
    second.write("shaders.fx", "two");
    EXPECT_EQ(locateShaderFile().path, second.path() / "shaders.fx");
}

} // namespace
} // namespace tinkerloom::test
