// Reading a program image from its file: the path as the user gave it, the file read whole by
// the platform layer, then placed in memory by the machine's own rules (core/load_program.hpp).
#pragma once

#include "core/load_program.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tinkerloom {

struct Machine;

struct ProgramFile {
    // loaded once the whole file has been read (imageSize its size), otherwise why not; the
    // path as opened, surrounding double quotes stripped.
    LoadResult result;
    std::vector<std::uint8_t> image; // the whole file when read, else empty
};

// Reads the program image at `path` (surrounding double quotes stripped), no larger than
// maxProgramSize, without touching any machine.
ProgramFile readProgramFile(std::string_view path);

// Reads the program image at `path` into memory from 0x200. Only when the whole file has been
// read is memory cleared, the fonts placed and the image copied; on any failure memory and
// every other field of the machine are left exactly as they were.
LoadResult loadProgram(Machine& machine, std::string_view path);

} // namespace tinkerloom
