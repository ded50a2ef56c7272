// Loading program images from real files, and that every failure leaves the machine as it was.
#include "core/fonts.hpp"
#include "session/program_file.hpp"
#include "tests/support/machine_fixture.hpp"
#include "tests/support/temporary_folder.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tinkerloom::test {
namespace {

namespace fs = std::filesystem;

class LoadProgram : public ::testing::Test {
protected:
    fs::path writeFile(const std::string& name, const std::string& bytes) {
        return temporary.write(name, bytes);
    }

    fs::path writeFileOfSize(const std::string& name, std::uintmax_t size, char fill) {
        const fs::path path = folder / name;
        {
            std::ofstream out(path, std::ios::binary);
            const std::string chunk(1 << 20, fill);
            std::uintmax_t left = size;
            while (left > 0) {
                const auto part = std::min<std::uintmax_t>(left, chunk.size());
                out.write(chunk.data(), static_cast<std::streamsize>(part));
                left -= part;
            }
        }
        return path;
    }

    // A machine in the middle of running something, to check that failures keep it.
    void dirtyMachine() {
        Machine& machine = *rig.machine;
        machine.memory[0x200] = 0x12;
        machine.memory[0x201] = 0x34;
        machine.memory[0x1FFFFFF] = 0x77;
        machine.PC = 0x246;
        machine.V[3] = 9;
        machine.display[100] = 1;
    }

    void expectMachineUntouched() {
        const Machine& machine = *rig.machine;
        EXPECT_EQ(machine.memory[0x200], 0x12);
        EXPECT_EQ(machine.memory[0x201], 0x34);
        EXPECT_EQ(machine.memory[0x1FFFFFF], 0x77);
        EXPECT_EQ(machine.PC, 0x246);
        EXPECT_EQ(machine.V[3], 9);
        EXPECT_EQ(machine.display[100], 1);
        EXPECT_TRUE(std::equal(bigFont.begin(), bigFont.end(), machine.memory.begin() + 80));
    }

    support::TemporaryFolder temporary;
    const fs::path folder = temporary.path();
    MachineOnRecorder rig;
};

TEST_F(LoadProgram, CopiesTheImageTo0x200AndClearsTheRest) {
    dirtyMachine();
    const fs::path path = writeFile("game.ch8", std::string("\x00\xE0\x12\x00", 4));
    const LoadResult result = loadProgram(*rig.machine, path.string());
    ASSERT_TRUE(result) << formatLoadFailure(result);
    const Machine& machine = *rig.machine;
    EXPECT_EQ(machine.memory[0x200], 0x00);
    EXPECT_EQ(machine.memory[0x201], 0xE0);
    EXPECT_EQ(machine.memory[0x202], 0x12);
    EXPECT_EQ(machine.memory[0x204], 0x00);
    EXPECT_EQ(machine.memory[0x1FFFFFF], 0x00);
    EXPECT_TRUE(std::equal(standardFont.begin(), standardFont.end(), machine.memory.begin()));
    const std::uint8_t glyphZero[] = {0xF0, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xF0, 0x00};
    EXPECT_TRUE(
        std::equal(std::begin(glyphZero), std::end(glyphZero), machine.memory.begin() + 80));
    // Loading changes memory only; registers wait for the caller's reset.
    EXPECT_EQ(machine.PC, 0x246);
    EXPECT_EQ(machine.V[3], 9);
}

TEST_F(LoadProgram, StripsQuotesAsTheCommandLineGivesThem) {
    const fs::path path = writeFile("with blank.ch8", "AB");
    struct QuoteCase {
        std::string commandLine;
        bool loads;
    } cases[] = {
        {"\"" + path.string() + "\"", true},          // quoted, blank inside
        {"\"" + path.string(), true},                 // opening quote only
        {"\"" + path.string() + "\" trailing", true}, // text after the last quote dropped
        {path.string(), true},                        // unquoted with a blank
        {path.string() + "\"", false},                // a later quote changes nothing
        {" \"" + path.string() + "\"", false},        // not the first character
    };
    for (const QuoteCase& testCase : cases) {
        rig.machine->memory[0x200] = 0;
        const LoadResult result = loadProgram(*rig.machine, testCase.commandLine);
        EXPECT_EQ(bool(result), testCase.loads) << testCase.commandLine;
        if (testCase.loads) {
            EXPECT_EQ(rig.machine->memory[0x200], 'A') << testCase.commandLine;
            EXPECT_EQ(result.path, path.string());
        }
    }
    EXPECT_EQ(stripPathQuotes("\"a\"b\"c"), "a\"b");
    EXPECT_EQ(stripPathQuotes("\""), "");
    EXPECT_EQ(stripPathQuotes("a\"b"), "a\"b");
}

TEST_F(LoadProgram, AnEmptyFileLoadsAndLeavesOnlyTheFonts) {
    dirtyMachine();
    const fs::path path = writeFile("empty.ch8", "");
    ASSERT_TRUE(loadProgram(*rig.machine, path.string()));
    const Machine& machine = *rig.machine;
    EXPECT_TRUE(std::all_of(machine.memory.begin() + 240, machine.memory.end(),
                            [](std::uint8_t byte) { return byte == 0; }));
    EXPECT_TRUE(std::equal(standardFont.begin(), standardFont.end(), machine.memory.begin()));
}

TEST_F(LoadProgram, TheLargestImageFillsMemoryToItsLastByteAndOneMoreIsRefused) {
    const fs::path largest = writeFileOfSize("largest.ch8", maxProgramSize, '\x5C');
    ASSERT_TRUE(loadProgram(*rig.machine, largest.string()));
    EXPECT_EQ(rig.machine->memory[0x200], 0x5C);
    EXPECT_EQ(rig.machine->memory[memorySize - 1], 0x5C);
    fs::remove(largest);

    dirtyMachine();
    const fs::path tooLarge = writeFileOfSize("too-large.ch8", maxProgramSize + 1, '\x01');
    const LoadResult result = loadProgram(*rig.machine, tooLarge.string());
    EXPECT_EQ(result.outcome, LoadOutcome::tooLarge);
    expectMachineUntouched();
}

TEST_F(LoadProgram, FailuresSayWhyAndLeaveTheMachineAsItWas) {
#ifndef _WIN32
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A socket bound at a path, which opening refuses (ENXIO) where it opens a FIFO.
    const fs::path socketPath = folder / "socket";
    const int socketDescriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketDescriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(socketDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
#endif
    struct FailureCase {
        std::string path;
        LoadOutcome outcome;
    } cases[] = {
        {"", LoadOutcome::emptyPath},
        {"\"\"", LoadOutcome::emptyPath},
        {(folder / "missing.ch8").string(), LoadOutcome::notFound},
        {(folder / "missing-folder" / "x.ch8").string(), LoadOutcome::notFound},
        {folder.string(), LoadOutcome::notRegularFile},
#ifndef _WIN32
        {fifo.string(), LoadOutcome::notRegularFile},
        {socketPath.string(), LoadOutcome::notRegularFile},
        {"/dev/zero", LoadOutcome::notRegularFile},
        {"/dev/null", LoadOutcome::notRegularFile},
#endif
    };
    for (const FailureCase& testCase : cases) {
        dirtyMachine();
        const LoadResult result = loadProgram(*rig.machine, testCase.path);
        EXPECT_EQ(result.outcome, testCase.outcome) << testCase.path;
        EXPECT_FALSE(result);
        expectMachineUntouched();
    }
#ifndef _WIN32
    ::close(socketDescriptor);
#endif
}

#ifndef _WIN32
// While another thread keeps replacing the file at the path with a FIFO and back, every load
// ends: loaded, or refused as not a regular file. A load that looked at the path and then
// opened it would, once the FIFO slipped in between, wait for a writer for ever.
TEST_F(LoadProgram, APathThatTurnsIntoAFifoNeverHoldsTheLoad) {
    const fs::path path = folder / "swapped.ch8";
    // One FIFO, linked in again and again, so that it stays reachable for a writer.
    const fs::path fifo = folder / "fifo";
    const fs::path fifoAside = folder / "fifo-aside";
    const fs::path fileAside = folder / "file-aside";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeFile("swapped.ch8", "AB");
    std::atomic<bool> stopSwapping{false};
    std::thread swapper([&] {
        // Each stays at the path for a moment, so that loads meet both.
        while (!stopSwapping.load()) {
            ::link(fifo.c_str(), fifoAside.c_str());
            writeFile("file-aside", "CD");
            ::rename(fifoAside.c_str(), path.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            ::rename(fileAside.c_str(), path.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    // At least this many loads, and on until both kinds of file have been met: on a busy
    // machine the swapper can get no processor time while a whole batch of loads runs.
    constexpr int loads = 3000;
    std::atomic<int> finished{0};
    std::atomic<int> loaded{0};
    std::atomic<int> refused{0};
    std::atomic<bool> stopLoading{false};
    std::atomic<bool> loaderDone{false};
    std::thread loader([&] {
        while (!stopLoading.load() &&
               (finished.load() < loads || loaded.load() == 0 || refused.load() == 0)) {
            const LoadResult result = loadProgram(*rig.machine, path.string());
            EXPECT_TRUE(result || result.outcome == LoadOutcome::notRegularFile)
                << formatLoadFailure(result);
            ++(result ? loaded : refused);
            ++finished;
        }
        loaderDone = true;
    });
    // Long enough for a loaded machine under sanitizers; a held load never finishes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!loaderDone.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool doneInTime = loaderDone.load();
    const int finishedInTime = finished.load();
    stopLoading = true;
    stopSwapping = true;
    swapper.join();
    // A load held on the FIFO is let go by a writer that opens it and leaves at once.
    while (!loaderDone.load()) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            ::close(writer);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    loader.join();
    EXPECT_TRUE(doneInTime) << "the loads had not ended after 120 s, with " << finishedInTime
                            << " done (" << loaded.load() << " loaded, " << refused.load()
                            << " refused): a load waited for a writer to the FIFO, or the loads "
                               "never met both kinds of file";
    EXPECT_GT(loaded.load(), 0) << "no load found the regular file";
    EXPECT_GT(refused.load(), 0) << "no load met the FIFO";
}

#endif

TEST_F(LoadProgram, TheFailureLineNamesTheFileAndTheReason) {
    const LoadResult result = loadProgram(*rig.machine, (folder / "nope.ch8").string());
    EXPECT_EQ(formatLoadFailure(result),
              "cannot load program image \"" + (folder / "nope.ch8").string() + "\": no such file");
    EXPECT_EQ(describeLoadOutcome(LoadOutcome::tooLarge), "larger than 33553920 bytes");
    EXPECT_EQ(describeLoadOutcome(LoadOutcome::notRegularFile), "not a regular file");
}

// A file name may hold any byte but '/' and NUL; the report stays one plain line.
TEST(LoadFailureLine, ControlCharactersInTheNameAreEscaped) {
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {"plain name.ch8", "plain name.ch8"},
        {"line\nbreak", "line\\nbreak"},
        {"tab\there\r", "tab\\there\\r"},
        {"escape\x1b[31m", "escape\\x1b[31m"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"delete\x7f", "delete\\x7f"},
        {"say \"hi\".ch8", "say \"hi\".ch8"},
        {"\xff\xfe not UTF-8", "\xff\xfe not UTF-8"},
    };
    for (const Case& testCase : cases) {
        const LoadResult result{LoadOutcome::notFound, testCase.path};
        EXPECT_EQ(formatLoadFailure(result),
                  "cannot load program image \"" + testCase.shown + "\": no such file");
    }
}

// The title's brief form: the name the caller gives, escaped as the line escapes a path.
TEST(LoadFailureLine, TheBriefFormQuotesTheNameAndGivesTheReason) {
    struct Case {
        std::string name;
        LoadOutcome outcome;
        std::string shown;
    };
    const Case cases[] = {
        {"x.ch8", LoadOutcome::notRegularFile, "cannot load \"x.ch8\": not a regular file"},
        {"line\nbreak.ch8", LoadOutcome::notFound,
         "cannot load \"line\\nbreak.ch8\": no such file"},
        {"escape\x1b[31m", LoadOutcome::permissionDenied,
         "cannot load \"escape\\x1b[31m\": permission denied"},
        {"", LoadOutcome::emptyPath, "cannot load \"\": no file named"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(formatLoadFailureBriefly(testCase.name, testCase.outcome), testCase.shown)
            << testCase.name;
    }
}

#ifndef _WIN32
// Checked in a child that has given up root, which can read anything.
TEST_F(LoadProgram, AnUnreadableFileIsRefusedAndChangesNothing) {
    const fs::path path = writeFile("locked.ch8", "XY");
    fs::permissions(path, fs::perms::none);
    fs::permissions(folder, fs::perms::all);
    dirtyMachine();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        const LoadResult result = loadProgram(*rig.machine, path.string());
        const bool untouched = rig.machine->memory[0x200] == 0x12 && rig.machine->PC == 0x246;
        ::_exit(result.outcome == LoadOutcome::permissionDenied && untouched ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3 means the child could not give up root";
}
#endif

} // namespace
} // namespace tinkerloom::test
