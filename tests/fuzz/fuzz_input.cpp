/*
 * Decodes raw fuzz bytes into the settings, key schedule and program image of one run, rejecting
 * no input. Fixed header bytes come first, then the key events, and what remains is the image. The
 * image is a view into the caller's bytes, which must outlive the result.
 */
#include "tests/fuzz/fuzz_input.hpp"

#include "core/rule_set.hpp"

#include <algorithm>

namespace tinkerloom::fuzzing {

namespace {

enum CoreRunFlags : std::uint8_t {
    startModeMask = 0x03,
    megaSmoothOff = 0x04,
    vsyncOn = 0x08,
    loadThroughFileFlag = 0x10,
    batchStopsWhenIdleFlag = 0x20,
    placePlatformByteFlag = 0x40,
};

} // namespace

CoreRunInput parseCoreRunInput(std::span<const std::uint8_t> data) {
    CoreRunInput input;
    if (data.size() < coreHeaderSize) {
        input.image = data;
        return input;
    }
    const std::uint8_t flags = data[0];
    // Two bits give 0 to 3, exactly the StartMode values.
    input.startMode = static_cast<StartMode>(flags & startModeMask);
    input.megaSmooth = (flags & megaSmoothOff) == 0;
    input.vsync = (flags & vsyncOn) != 0;
    input.loadThroughFile = (flags & loadThroughFileFlag) != 0;
    input.batchStopsWhenIdle = (flags & batchStopsWhenIdleFlag) != 0;
    input.placePlatformByte = (flags & placePlatformByteFlag) != 0;
    // Adding one gives 1 to 256, so the runs never take a remainder by zero.
    input.timerPassInterval = std::uint32_t{data[1]} + 1;
    input.platformByte = data[2];

    std::size_t offset = coreHeaderSize;
    const std::size_t eventCount = data[3] & 0x0F;
    input.ruleSetIndex = static_cast<std::uint8_t>((data[3] >> 4) % platformTable.size());
    // A truncated schedule ends early: with 7 bytes left, two events are read and one byte becomes
    // the image.
    for (std::size_t k = 0; k < eventCount && offset + keyEventSize <= data.size(); ++k) {
        const std::uint8_t* event = data.data() + offset;
        KeyEvent keyEvent;
        keyEvent.atInstruction = (std::uint64_t{event[0]} | std::uint64_t{event[1]} << 8) * 4;
        keyEvent.key = event[2] & 0x0F;
        keyEvent.pressed = (event[2] >> 4) & 1;
        input.keyEvents.push_back(keyEvent);
        offset += keyEventSize;
    }
    // Both runs walk the events with one forward cursor; stability keeps input order at equal
    // instructions, so the later event for a key wins.
    std::stable_sort(
        input.keyEvents.begin(), input.keyEvents.end(),
        [](const KeyEvent& a, const KeyEvent& b) { return a.atInstruction < b.atInstruction; });
    input.image = data.subspan(std::min(offset, data.size()));
    return input;
}

} // namespace tinkerloom::fuzzing
