#include "runner_test_support.hpp"

#include "core/machine.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <png.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tinkerloom::runner::testing {

std::vector<std::uint8_t> programBytes(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t word : words) {
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        bytes.push_back(static_cast<std::uint8_t>(word));
    }
    return bytes;
}

HeadlessMachine machineWithProgram(const std::vector<std::uint16_t>& words,
                                   const RunnerOptions& options) {
    HeadlessMachine headless = makeHeadlessMachine(ImageKeeping::every);
    const std::vector<std::uint8_t> bytes = programBytes(words);
    std::copy(bytes.begin(), bytes.end(), headless.machine->memory.begin() + programStart);
    prepareForRun(headless, options);
    return headless;
}

RunnerOptions runOptions(std::uint32_t rate, std::uint64_t limit) {
    RunnerOptions options;
    options.rate = rate;
    options.instructionLimit = limit;
    return options;
}

namespace {

void appendAvailable(int descriptor, std::string& text, bool& open) {
    char buffer[65536];
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
        open = false;
    }
}

} // namespace

ProcessResult runExecutable(const std::vector<std::string>& arguments) {
    ProcessResult result;
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);

    std::vector<std::string> argumentStore = {TINKERLOOM_RUN_EXECUTABLE};
    argumentStore.insert(argumentStore.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argumentStore) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, TINKERLOOM_RUN_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << TINKERLOOM_RUN_EXECUTABLE << ": "
                      << std::strerror(spawned);
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }

    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        pollfd descriptors[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                                 {errOpen ? errPipe[0] : -1, POLLIN, 0}};
        if (poll(descriptors, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if (outOpen && (descriptors[0].revents & (POLLIN | POLLHUP))) {
            appendAvailable(outPipe[0], result.out, outOpen);
        }
        if (errOpen && (descriptors[1].revents & (POLLIN | POLLHUP))) {
            appendAvailable(errPipe[0], result.err, errOpen);
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TemporaryFolder::TemporaryFolder() {
    static std::atomic<int> counter{0};
    folder = fs::temp_directory_path() / ("tinkerloom-runner-test-" + std::to_string(getpid()) +
                                          "-" + std::to_string(counter++));
    fs::remove_all(folder);
    fs::create_directories(folder);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::string readText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::uint32_t RgbaPicture::colour(std::uint32_t x, std::uint32_t y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return (static_cast<std::uint32_t>(pixels[at + 3]) << 24) |
           (static_cast<std::uint32_t>(pixels[at]) << 16) |
           (static_cast<std::uint32_t>(pixels[at + 1]) << 8) | pixels[at + 2];
}

RgbaPicture readPng(const fs::path& path) {
    RgbaPicture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << " is not a PNG: " << image.message;
        return picture;
    }
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot read " << path << ": " << image.message;
        png_image_free(&image);
        return RgbaPicture{};
    }
    return picture;
}

} // namespace tinkerloom::runner::testing
