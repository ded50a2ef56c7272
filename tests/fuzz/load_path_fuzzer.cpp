// Hands arbitrary paths to the three ways a user loads a program image (the command line,
// the Open ROM dialog and a drop on the window), on the front end with a fake window system,
// from inside a folder of awkward files: a directory, a FIFO, /dev/zero, files with blanks,
// quotes and non-UTF-8 bytes in their names, an unreadable file, files of exactly the largest
// size and one byte more, symbolic links that loop or dangle, a deep path.
//
// The first input byte chooses the way; the rest, split at zero bytes, are the arguments or
// dropped paths. Each outcome is checked against a model of the rules written here from the
// filesystem's own answers: which path is opened after the quotes are stripped, whether it
// loads, and that a failure changes nothing and reports one printable line.
#include "app/application.hpp"
#include "app/command_line.hpp"
#include "app/main_menu.hpp"
#include "app/main_window.hpp"
#include "app/startup.hpp"
#include "core/fonts.hpp"
#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "session/program_file.hpp"
#include "testing/fake_window_system.hpp"
#include "testing/recording_presenter.hpp"
#include "tests/support/temporary_folder.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tinkerloom::fuzzing {

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "load path fuzzer: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void check(bool holds, const std::string& what) {
    if (!holds) {
        fail(what);
    }
}

// As root the permission bits do not stop a read; without these two capabilities they do,
// so that the unreadable file is refused as it would be for any user.
void dropFileAccessOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) {
        return;
    }
    const std::uint32_t overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective &= ~overrides;
    syscall(SYS_capset, &header, data);
}

void writeFile(const std::string& name, const std::string& bytes) {
    const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(descriptor >= 0, "cannot create " + name);
    check(write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "cannot write " + name);
    close(descriptor);
}

void writeSparseFile(const std::string& name, off_t size) {
    const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(descriptor >= 0 && ftruncate(descriptor, size) == 0, "cannot size " + name);
    // One non-zero byte at the end, so that a load that stops short is seen.
    const char last = 0x5A;
    check(pwrite(descriptor, &last, 1, size - 1) == 1, "cannot write " + name);
    close(descriptor);
}

// Makes the folder of awkward files and returns it open; it is the working directory while
// an input runs.
int makeSandbox() {
    // Removed at the end of the process, the locked folder's permissions given back first.
    static const support::TemporaryFolder folder;
    const int original = open(".", O_RDONLY | O_DIRECTORY);
    check(original >= 0 && chdir(folder.path().c_str()) == 0, "cannot make the sandbox folder");

    writeFile("rom", std::string("\x12\x00\x60\x01", 4));
    writeFile("blank name.ch8", "blank");
    writeFile(" leading blank", "leading");
    writeFile("trailing blank ", "trailing");
    writeFile("say \"hi\".ch8", "quotes inside");
    writeFile("\"", "a lone quote");
    writeFile("\xff\xfe\x80.ch8", "not UTF-8");
    writeFile("line\nbreak", "newline");
    writeFile("escape\x1b[31m", "terminal escape");
    writeFile("empty", "");
    writeFile("noread", "secret");
    chmod("noread", 0);
    writeSparseFile("largest", static_cast<off_t>(maxProgramSize));
    writeSparseFile("toolarge", static_cast<off_t>(maxProgramSize) + 1);
    mkdir("dir", 0755);
    writeFile("dir/inside", "inside");
    mkdir("locked", 0755);
    writeFile("locked/inside", "locked away");
    chmod("locked", 0);
    mkfifo("fifo", 0644);
    symlink("/dev/zero", "zero");
    symlink("rom", "link");
    symlink("loop", "loop");
    symlink("nowhere", "dangling");

    // A path of about 1,200 characters that exists, and one component too long to exist.
    std::string deep = ".";
    for (int level = 0; level < 6; ++level) {
        deep += "/" + std::string(200, static_cast<char>('a' + level));
        mkdir(deep.c_str(), 0755);
    }
    writeFile(deep + "/rom", "deep");

    const int socketDescriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    if (socketDescriptor >= 0) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "socket");
        bind(socketDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    const int sandbox = open(".", O_RDONLY | O_DIRECTORY);
    check(sandbox >= 0 && fchdir(original) == 0, "cannot leave the sandbox folder");
    close(original);
    return sandbox;
}

struct FrontEnd {
    int sandbox = -1;
    platform::FakeWindowSystem windows;
    RecordingPresenter presenter;
    std::unique_ptr<Machine> machine = std::make_unique<Machine>(presenter.frame, presenter);
    std::ostringstream errors;
    Application app;

    FrontEnd() {
        app.windows = &windows;
        app.machine = machine.get();
        app.errors = &errors;
        check(openMainWindow(app, {}), "the fake main window cannot be made");
        initialisePacing(*machine, 0, 1'000'000);
    }
};

FrontEnd& frontEnd() {
    static FrontEnd* instance = [] {
        if (geteuid() == 0) {
            dropFileAccessOverride();
        }
        const int sandbox = makeSandbox();
        auto* created = new FrontEnd;
        created->sandbox = sandbox;
        return created;
    }();
    return *instance;
}

// The quote rule: a path that starts with a double quote loses it and everything from the
// last double quote on; with no other quote, everything after the first is the path.
std::string pathAfterQuotes(std::string_view path) {
    if (path.empty() || path.front() != '"') {
        return std::string(path);
    }
    const std::size_t last = path.rfind('"');
    if (last == 0) {
        return std::string(path.substr(1));
    }
    return std::string(path.substr(1, last - 1));
}

struct ExpectedLoad {
    LoadOutcome outcome = LoadOutcome::emptyPath;
    std::string bytes;             // when it loads
    bool readErrorAllowed = false; // files whose stated size is not what a read gives
};

LoadOutcome outcomeOfError(int error) {
    if (error == ENOENT || error == ENOTDIR) {
        return LoadOutcome::notFound;
    }
    if (error == EACCES || error == EPERM) {
        return LoadOutcome::permissionDenied;
    }
    if (error == EISDIR || error == ENXIO) { // a socket, or a device with nothing behind it
        return LoadOutcome::notRegularFile;
    }
    return LoadOutcome::cannotOpen;
}

ExpectedLoad expectLoad(const std::string& path) {
    ExpectedLoad expected;
    if (path.empty()) {
        return expected;
    }
    // The loader opens before it asks what the path is, so a folder it may not read is refused
    // for that ("locked" in the sandbox), and only what opens is then told apart by its type.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (descriptor < 0) {
        expected.outcome = outcomeOfError(errno);
        return expected;
    }
    // The size is what the file system says of the open file, as the loader takes it: a file
    // of /proc says 0 however much it holds, and loads as an empty program.
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0) {
        close(descriptor);
        expected.outcome = LoadOutcome::sizeUnknown;
        return expected;
    }
    if (!S_ISREG(opened.st_mode)) {
        close(descriptor);
        expected.outcome = LoadOutcome::notRegularFile;
        return expected;
    }
    if (opened.st_size < 0) {
        close(descriptor);
        expected.outcome = LoadOutcome::sizeUnknown;
        return expected;
    }
    const off_t size = opened.st_size;
    if (size > static_cast<off_t>(maxProgramSize)) {
        close(descriptor);
        expected.outcome = LoadOutcome::tooLarge;
        return expected;
    }
    lseek(descriptor, 0, SEEK_SET);
    expected.bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < expected.bytes.size()) {
        const ssize_t part =
            read(descriptor, expected.bytes.data() + got, expected.bytes.size() - got);
        if (part <= 0) {
            break;
        }
        got += static_cast<std::size_t>(part);
    }
    close(descriptor);
    expected.readErrorAllowed = got != expected.bytes.size();
    expected.outcome = LoadOutcome::loaded;
    return expected;
}

// What must not change when a load fails: a marked stretch of memory, the machine's
// registers and run state, and the program the session names.
constexpr std::size_t markedBytes = 0x400;

struct Snapshot {
    std::array<std::uint8_t, markedBytes> lowMemory{};
    std::array<std::uint8_t, 16> highMemory{};
    std::uint16_t PC = 0;
    std::uint32_t I = 0;
    std::array<std::uint8_t, 16> V{};
    std::uint8_t romLoaded = 0;
    std::uint8_t paused = 0;
    std::uint64_t presentCount = 0;
    // The session's program: where it came from and its size.
    bool sessionLoaded = false;
    std::string sessionPath;
    std::size_t sessionImageSize = 0;

    bool operator==(const Snapshot&) const = default;
};

Snapshot takeSnapshot(const FrontEnd& front) {
    Snapshot snapshot;
    const Machine& machine = *front.machine;
    std::memcpy(snapshot.lowMemory.data(), machine.memory.data(), markedBytes);
    std::memcpy(snapshot.highMemory.data(), machine.memory.data() + memorySize - 16, 16);
    snapshot.PC = machine.PC;
    snapshot.I = machine.I;
    snapshot.V = machine.V;
    snapshot.romLoaded = front.app.romLoaded;
    snapshot.paused = front.app.paused;
    snapshot.presentCount = front.presenter.presentCount;
    snapshot.sessionLoaded = front.app.session.programLoaded;
    snapshot.sessionPath = front.app.session.programPath;
    snapshot.sessionImageSize = front.app.session.imageSize;
    return snapshot;
}

// Fills the marked memory and registers with a pattern a load would not leave behind.
void markMachine(FrontEnd& front, std::uint8_t seed) {
    Machine& machine = *front.machine;
    for (std::size_t k = 0; k < markedBytes; ++k) {
        machine.memory[k] = static_cast<std::uint8_t>(0xA5 ^ (k * 7) ^ seed);
    }
    for (std::size_t k = memorySize - 16; k < memorySize; ++k) {
        machine.memory[k] = static_cast<std::uint8_t>(0x3C ^ k ^ seed);
    }
    machine.PC = static_cast<std::uint16_t>(0x1234 + seed);
    machine.I = 0x4321u + seed;
    machine.V.fill(seed);
    front.app.paused = seed & 1;
}

bool isOnePrintableLine(std::string_view text) {
    if (text.empty() || text.back() != '\n') {
        return false;
    }
    text.remove_suffix(1);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

void checkLoaded(const FrontEnd& front, const ExpectedLoad& expected, const std::string& path) {
    const Machine& machine = *front.machine;
    check(std::memcmp(machine.memory.data(), standardFont.data(), standardFont.size()) == 0 &&
              std::memcmp(machine.memory.data() + bigFontAddress, bigFont.data(), bigFont.size()) ==
                  0,
          "the fonts are not in place after loading " + path);
    for (std::size_t k = bigFontAddress + bigFont.size(); k < programStart; ++k) {
        check(machine.memory[k] == 0, "memory below 0x200 is not clear after a load");
    }
    check(std::memcmp(machine.memory.data() + programStart, expected.bytes.data(),
                      expected.bytes.size()) == 0,
          "memory does not hold the file's bytes after loading " + path);
    const std::size_t end = programStart + expected.bytes.size();
    for (std::size_t k = end; k < std::min<std::size_t>(end + 4096, memorySize); ++k) {
        check(machine.memory[k] == 0, "memory after the image is not clear");
    }
    check(machine.PC == programStart && front.app.romLoaded == 1 && front.app.paused == 0,
          "a successful load does not leave the program running from 0x200");
    check(front.windows.isMenuItemEnabled(front.app.mainWindow, commandStartStop),
          "a successful load leaves Start/Stop grayed");
    check(front.app.session.programLoaded && front.app.session.programPath == path &&
              front.app.session.imageSize == expected.bytes.size(),
          "the session does not name the program loaded from " + path);
}

enum class Route : std::uint8_t { commandLine, dialog, drop };

// Runs with the sandbox as working directory and leaves the one it found.
class InsideSandbox {
public:
    explicit InsideSandbox(int sandbox) : original_(open(".", O_RDONLY | O_DIRECTORY)) {
        check(original_ >= 0 && fchdir(sandbox) == 0, "cannot enter the sandbox folder");
    }
    ~InsideSandbox() {
        if (fchdir(original_) != 0) {
            fail("cannot leave the sandbox folder");
        }
        close(original_);
    }
    InsideSandbox(const InsideSandbox&) = delete;
    InsideSandbox& operator=(const InsideSandbox&) = delete;

private:
    int original_;
};

void runOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    FrontEnd& front = frontEnd();
    const InsideSandbox inside(front.sandbox);
    const auto route = static_cast<Route>(data[0] % 3);
    std::vector<std::string> pieces{""};
    for (std::size_t k = 1; k < size; ++k) {
        if (data[k] == 0) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(static_cast<char>(data[k]));
        }
    }

    std::string offered; // the path the front end hands to loadProgram, before quotes
    bool attempted = true;
    markMachine(front, data[0]);
    front.errors.str("");
    const Snapshot before = takeSnapshot(front);

    switch (route) {
    case Route::commandLine: {
        std::vector<const char*> arguments{"tinkerloom"};
        for (const std::string& piece : pieces) {
            arguments.push_back(piece.c_str());
        }
        offered = joinArguments(static_cast<int>(arguments.size()), arguments.data());
        std::string joined;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            joined += (k > 0 ? " " : "") + pieces[k];
        }
        check(offered == joined, "the arguments are not joined by single blanks");
        if (classifyCommandLine(offered) != CommandLineRequest::runProgram) {
            return;
        }
        attempted = !offered.empty();
        loadCommandLineProgram(front.app, offered);
        break;
    }
    case Route::dialog: {
        offered = pieces.front();
        attempted = !offered.empty();
        front.windows.fileToChoose = offered;
        platform::Message message;
        message.window = front.app.mainWindow;
        message.kind = platform::MessageKind::command;
        message.id = commandOpenRom;
        mainWindowProc(front.app, message);
        break;
    }
    case Route::drop: {
        offered = pieces.front();
        attempted = !offered.empty();
        platform::Message message;
        message.window = front.app.mainWindow;
        message.kind = platform::MessageKind::dropFiles;
        message.paths = pieces;
        mainWindowProc(front.app, message);
        break;
    }
    }

    const std::string reported = front.errors.str();
    if (!attempted) {
        check(takeSnapshot(front) == before && reported.empty(),
              "an empty path changed something or reported something");
        return;
    }

    // What the front end did, against the model.
    const std::string path = pathAfterQuotes(offered);
    const ExpectedLoad expected = expectLoad(path);
    if (expected.outcome == LoadOutcome::loaded) {
        check(reported.empty() || expected.readErrorAllowed,
              "loading \"" + path + "\" failed: " + reported);
        if (reported.empty()) {
            checkLoaded(front, expected, path);
        }
    } else {
        check(takeSnapshot(front) == before,
              "a failed load of \"" + path + "\" changed the machine or run state");
        check(isOnePrintableLine(reported),
              "a failed load did not report exactly one printable line: \"" + reported + "\"");
    }

    // loadProgram itself: the path it opened and the reason it gives.
    const Snapshot beforeDirect = takeSnapshot(front);
    const LoadResult direct = loadProgram(*front.machine, offered);
    check(direct.path == path, "loadProgram opened \"" + direct.path + "\" for \"" + offered +
                                   "\", not \"" + path + "\"");
    const bool outcomeAsExpected =
        direct.outcome == expected.outcome ||
        (expected.readErrorAllowed && direct.outcome == LoadOutcome::readError);
    check(outcomeAsExpected, std::string("loading \"") + path + "\" gave \"" +
                                 describeLoadOutcome(direct.outcome) + "\" instead of \"" +
                                 describeLoadOutcome(expected.outcome) + "\"");
    if (!direct) {
        check(takeSnapshot(front) == beforeDirect, "a failed loadProgram changed the machine");
    }
}

} // namespace

} // namespace tinkerloom::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tinkerloom::fuzzing::runOneInput(data, size);
    return 0;
}
