// Loading a program image from its file: the path as the user gave it, the file read whole by
// the platform layer, then placed in memory by the machine's own rules (core/load_program.hpp).
#pragma once

#include "core/load_program.hpp"

#include <string_view>

namespace tinkerloom {

struct Machine;

// Reads the program image at `path` (surrounding double quotes stripped) into memory from
// 0x200. Only when the whole file has been read is memory cleared, the fonts placed and the
// image copied; on any failure memory and every other field of the machine are left exactly
// as they were.
LoadResult loadProgram(Machine& machine, std::string_view path);

} // namespace tinkerloom
