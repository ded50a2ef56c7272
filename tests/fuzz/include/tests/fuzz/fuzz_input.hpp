// How the core fuzzer reads its input: a small header with the run's settings and a key
// schedule, followed by the program image.
//
//   byte 0      flags (see CoreRunFlags)
//   byte 1      instructions between two passes of the timers, less one
//   byte 2      the byte placed at 0x1FF after loading (some test programs read it)
//   byte 3      number of key events, 0 to 15 (low nibble); the high nibble chooses the
//               rule set, an index into platformTable (0 the default) modulo its size
//   3 bytes     per key event: instruction index (16 bits, little-endian, times 4) and a
//               byte whose low nibble is the key and bit 4 the new state
//   the rest    the program image
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tinkerloom::fuzzing {

// The resolution mode entered before the first instruction, by its own handler.
enum class StartMode : std::uint8_t { lores, hires, extended, mega };

struct KeyEvent {
    std::uint64_t atInstruction = 0;
    std::uint8_t key = 0;
    std::uint8_t pressed = 0;
};

struct CoreRunInput {
    StartMode startMode = StartMode::lores;
    bool megaSmooth = true;
    bool vsync = false;
    bool loadThroughFile = false;    // loadProgram on a real file, else copied as it would
    bool batchStopsWhenIdle = false; // the batch machine stops at idle loops and goes on
    bool placePlatformByte = false;
    std::uint8_t platformByte = 0;
    std::uint32_t timerPassInterval = 1;
    std::uint8_t ruleSetIndex = 0;   // into platformTable
    std::vector<KeyEvent> keyEvents; // in instruction order
    std::span<const std::uint8_t> image;
};

inline constexpr std::size_t coreHeaderSize = 4;
inline constexpr std::size_t keyEventSize = 3;

// Reads the header; inputs shorter than it are a program image alone with default settings.
CoreRunInput parseCoreRunInput(std::span<const std::uint8_t> data);

} // namespace tinkerloom::fuzzing
