// Runs arbitrary programs on two machines: one instruction at a time through
// executeInstruction, and in batches through executeInstructions, with the same key events
// and timer passes at the same instruction counts. The two must end in the same state, and
// the stepped machine must keep the invariants of the display engine on the way and draw
// what the reference drawing (tests/display/drawing/reference_drawing.hpp) draws, instruction by
// instruction. Any difference or broken invariant aborts, which the fuzzing engine reports
// as a finding.
#include "core/execute_batch.hpp"
#include "core/fonts.hpp"
#include "core/machine.hpp"
#include "core/machine_fields.hpp"
#include "core/pacing.hpp"
#include "core/rule_set.hpp"
#include "display/display_modes.hpp"
#include "display/frame_image.hpp"
#include "display/image_upkeep.hpp"
#include "session/program_file.hpp"
#include "testing/recording_presenter.hpp"
#include "tests/display/drawing/reference_drawing.hpp"
#include "tests/fuzz/fuzz_input.hpp"
#include "tests/support/machine_state.hpp"
#include "tests/support/temporary_folder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tinkerloom::fuzzing {

namespace {

// Bounds of one run. The work bound keeps programs that draw huge MEGA-CHIP sprites or
// scroll in a loop within a few tens of milliseconds.
constexpr std::uint64_t instructionLimit = 20'000;
// Units counted by workOfLastInstruction. Outside mega mode a draw costs 16 * 16 * 24 = 6144, so a
// run that does nothing but draw stops after 326 instructions, while one that only computes
// reaches instructionLimit first.
constexpr std::uint64_t workLimit = 2'000'000;
// Smaller than instructionLimit, so a long run gets one full check on the way, at instruction
// 16384, besides the one at its end.
constexpr std::uint64_t invariantCheckInterval = 16384;

// Everything below this address is cleared before every run: the fonts, the byte at 0x1FF
// and the whole fetch area of 64 KiB.
constexpr std::uint32_t alwaysClearedEnd = 0x10000 + 0x10;

// The machines run one after the other, so a real clock could give them different times and a
// false difference. A constant also makes a finding repeatable.
std::int64_t fixedCalendarSeconds() {
    return 1'700'000'000;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "core fuzzer: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void check(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

// Half-open: begin is the first byte inside and end the first one past it.
struct MemoryRange {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

// The machine is built from the presenter's frame, so the presenter must be declared first.
// Anything that replaces the presenter must also renew the machine's two pointers into it.
struct FuzzMachine {
    std::unique_ptr<RecordingPresenter> presenter = std::make_unique<RecordingPresenter>();
    std::unique_ptr<Machine> machine = std::make_unique<Machine>(presenter->frame, *presenter);
};

struct Harness {
    FuzzMachine fresh; // never runs: the state of a machine just made
    FuzzMachine stepped;
    FuzzMachine batched;
    std::vector<MemoryRange> dirtyRanges; // written during the last run, beyond the first 64 KiB
    std::filesystem::path imageFile;
};

// Built on the first call. The folder comes before the instance, which needs its path, and is
// therefore also destroyed after it.
Harness& harness() {
    static const support::TemporaryFolder folder;
    static Harness instance{.imageFile = folder / "program.ch8"};
    return instance;
}

// Puts a machine back into the state of a fresh process whose memory was cleared: memory
// written by the previous run is zeroed, every other field that holds state (machineFields)
// takes the value of a machine just made, so that nothing the previous input left, the fields
// that reset keeps included, reaches this run; and a new presenter records it.
void prepareMachine(FuzzMachine& fuzzMachine, const Machine& fresh,
                    const std::vector<MemoryRange>& dirtyRanges) {
    Machine& machine = *fuzzMachine.machine;
    std::memset(machine.memory.data(), 0, alwaysClearedEnd);
    for (const MemoryRange& range : dirtyRanges) {
        std::memset(machine.memory.data() + range.begin, 0, range.end - range.begin);
    }
    placeFonts(machine);
    forEachMachineField([&](const auto& field) {
        if constexpr (!std::is_same_v<FieldMember<decltype(field)>, MachineMemory>) {
            if (holdsState(field.section)) {
                writeField(machine, field, readField(fresh, field));
            }
        }
    });
    machine.calendarClock = &fixedCalendarSeconds;
    fuzzMachine.presenter = std::make_unique<RecordingPresenter>();
    machine.frame = &fuzzMachine.presenter->frame;
    machine.presenter = fuzzMachine.presenter.get();
}

// The caller must have cut the image to maxProgramSize, since nothing here checks that it fits.
void copyImageAsLoadProgramWould(Machine& machine, std::span<const std::uint8_t> image) {
    // The memory is already clear and holds the fonts (prepareMachine).
    std::copy(image.begin(), image.end(), machine.memory.begin() + programStart);
}

bool writeImageFile(const std::filesystem::path& file, std::span<const std::uint8_t> image) {
    if (file.empty()) {
        return false;
    }
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(image.data()),
                 static_cast<std::streamsize>(image.size()));
    // False after a failed open or write; the caller then copies the image into memory instead.
    return static_cast<bool>(stream);
}

// A start in mega mode is one only where the rule set has mega mode.
void enterStartMode(Machine& machine, StartMode mode) {
    switch (mode) {
    case StartMode::lores:
        break;
    case StartMode::hires:
        enterHiresMode(machine);
        break;
    case StartMode::extended:
        enterExtendedMode(machine);
        break;
    case StartMode::mega:
        if (machine.rules.platform == Platform::tinkerloom ||
            machine.rules.platform == Platform::megaChip) {
            enterMegaMode(machine);
        }
        break;
    }
    // Set last, so the program starts at its first byte whatever the mode handler left in PC.
    machine.PC = programStart;
}

// A rough count of the display bytes and texels that the instruction just executed touched.
std::uint64_t workOfLastInstruction(const Machine& machine) {
    const unsigned word = machine.opcode;
    if ((word >> 12) == 0xD) {
        if (machine.megaMode) {
            // The added 1 keeps a sprite of zero size from being free. The largest, 256 by 255,
            // costs 65281, so 31 such draws end a run.
            return std::uint64_t{machine.spriteWidth} * machine.spriteHeight + 1;
        }
        // A flat charge whatever the sprite's real size; 24 is the product of the lores scales 4
        // and 6.
        return 16u * 16u * 24u;
    }
    // Clears (0x00E0, 0x0230) and scrolls (0x00C0 to 0x00CF, 0x00FB, 0x00FC) go over the whole
    // display, hence the charge by its size.
    if (word == 0x00E0 || word == 0x0230 || (word & 0xFFF0) == 0x00C0 || word == 0x00FB ||
        word == 0x00FC) {
        return 2u * displaySize;
    }
    return 1;
}

// Not instrumented for the search: its comparisons say nothing about the program.
__attribute__((no_sanitize("coverage"))) void checkInvariants(Machine& machine) {
    check(machine.I <= 0xFFFFFF, "I exceeds 24 bits");
    check(machine.hiresMode <= 1 && machine.extendedMode <= 1 && machine.megaMode <= 1,
          "a mode flag is neither 0 nor 1");
    // Starts from the lores scale of 4 by 6. The flags can be set together, and the order of the
    // tests decides: mega (1 by 1) wins over extended (2 by 3), which wins over hires (4 by 3).
    std::uint8_t scaleX = 4;
    std::uint8_t scaleY = 6;
    if (machine.megaMode) {
        scaleX = scaleY = 1;
    } else if (machine.extendedMode) {
        scaleX = 2;
        scaleY = 3;
    } else if (machine.hiresMode) {
        scaleY = 3;
    }
    check(machine.scaleX == scaleX && machine.scaleY == scaleY,
          "the scale does not match the mode flags");
    check(machine.spriteWidth <= 256, "sprite width above 256");
    check(machine.spriteHeight <= 255, "sprite height above 255");
    // Brought up to date, every texel is the grey of its display byte.
    updateFrameImage(machine);
    for (int x = 0; x < displayWidth; ++x) {
        for (int y = 0; y < displayHeight; ++y) {
            // The display is stored by columns of 192 bytes, the image by rows: texel (2, 3) is
            // display[2 * 192 + 3] = display[387] but image[3 * imageWidth + 2].
            const std::uint8_t value = machine.display[static_cast<std::size_t>(x) * 192 + y];
            if (machine.frame->image[static_cast<std::size_t>(y) * imageWidth + x] !=
                greyTexel(value)) {
                std::fprintf(stderr, "texel (%d, %d) differs from its display byte %u\n", x, y,
                             value);
                fail("frame image and display memory disagree");
            }
        }
    }
}

void pressKey(Machine& machine, const KeyEvent& event) {
    machine.keys[event.key] = event.pressed;
}

struct SteppedRun {
    std::uint64_t executed = 0;
    std::uint32_t lowestIndex = programStart;
    std::uint32_t highestIndex = programStart;
};

void checkDrawing(const std::string& difference) {
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        fail("the display engine and the reference drawing disagree");
    }
}

// Keys, then timers, then the instruction: runBatched must keep this order, or the machines would
// see the same events differently.
SteppedRun runStepped(FuzzMachine& fuzzMachine, const CoreRunInput& input) {
    Machine& machine = *fuzzMachine.machine;
    const RecordingPresenter& presenter = *fuzzMachine.presenter;
    const auto reference = std::make_unique<reference::DrawingChecker>(machine, presenter);
    SteppedRun run;
    run.lowestIndex = run.highestIndex = machine.I;
    std::uint64_t work = 0;
    std::size_t nextKey = 0;
    while (run.executed < instructionLimit && work < workLimit) {
        // Several events can fall due at one count; all are applied, in schedule order, before the
        // instruction.
        while (nextKey < input.keyEvents.size() &&
               input.keyEvents[nextKey].atInstruction <= run.executed) {
            pressKey(machine, input.keyEvents[nextKey++]);
        }
        // Also true at 0, so the timers count down once before the first instruction. The parser
        // gives an interval of 1 to 256, so the remainder is defined.
        if (run.executed % input.timerPassInterval == 0) {
            countTimersDown(machine);
        }
        // The checker needs the state on both sides of the instruction, so these calls must
        // enclose it directly.
        reference->beforeInstruction(machine, presenter);
        executeInstruction(machine);
        checkDrawing(reference->afterInstruction(machine, presenter, false));
        ++run.executed;
        run.lowestIndex = std::min(run.lowestIndex, machine.I);
        run.highestIndex = std::max(run.highestIndex, machine.I);
        work += workOfLastInstruction(machine);
        if (run.executed % invariantCheckInterval == 0) {
            checkInvariants(machine);
        }
    }
    checkInvariants(machine);
    // checkInvariants has just brought the frame image up to date, which the image comparison
    // below relies on.
    checkDrawing(reference->compareDisplay(machine));
    checkDrawing(reference->compareImage(machine.frame->image, "texel at the end"));
    return run;
}

// An idle stop may use up only part of the count, so the rest is asked for again until exactly
// count instructions have run.
void executeBatch(Machine& machine, std::uint64_t count, bool stopWhenIdle) {
    while (count > 0) {
        const BatchResult result = executeInstructions(machine, count, stopWhenIdle);
        // At least 1 makes the loop end; at most count keeps the unsigned subtraction below from
        // wrapping.
        check(result.executed >= 1 && result.executed <= count,
              "a batch executed no instruction or more than asked");
        if (result.idle == IdleState::running) {
            check(result.executed == count, "a batch stopped early without reporting idling");
        }
        count -= result.executed;
    }
}

// Takes the stepped run's instruction count as its total, so the work bound is not applied a
// second time.
void runBatched(Machine& machine, const CoreRunInput& input, std::uint64_t total) {
    std::uint64_t done = 0;
    std::size_t nextKey = 0;
    while (done < total) {
        while (nextKey < input.keyEvents.size() && input.keyEvents[nextKey].atInstruction <= done) {
            pressKey(machine, input.keyEvents[nextKey++]);
        }
        if (done % input.timerPassInterval == 0) {
            countTimersDown(machine);
        }
        // Batches end at the next timer pass or key event. With an interval of 100 and done at 250
        // the pass is at 300; a key event at 260 shortens the batch to 10, and no timer pass
        // follows at 260.
        std::uint64_t next = (done / input.timerPassInterval + 1) * input.timerPassInterval;
        if (nextKey < input.keyEvents.size()) {
            // Events up to done are already applied, so this one lies later and the batch is never
            // empty.
            next = std::min(next, input.keyEvents[nextKey].atInstruction);
        }
        next = std::min(next, total);
        executeBatch(machine, next - done, input.batchStopsWhenIdle);
        done = next;
    }
}

template <typename Value>
void checkSame(const Value& stepped, const Value& batched, const char* what) {
    if (!(stepped == batched)) {
        std::fprintf(stderr, "stepped and batched machines differ in %s\n", what);
        fail("executeInstructions does not act as executeInstruction repeated");
    }
}

void compareMachines(const FuzzMachine& stepped, const FuzzMachine& batched,
                     const std::vector<MemoryRange>& writtenRanges) {
    // Limits the comparison to the low memory and the ranges this run wrote, instead of the whole
    // memory.
    std::vector<support::MemoryStretch> stretches{{0, alwaysClearedEnd}};
    for (const MemoryRange& range : writtenRanges) {
        stretches.emplace_back(range.begin, range.end);
    }
    const std::string differences =
        support::stateDifferences(support::captureMachineState(*stepped.machine, stretches),
                                  support::captureMachineState(*batched.machine, stretches));
    // The text is empty when the states agree and otherwise serves as the message.
    checkSame(differences, std::string(), differences.c_str());
    checkSame(stepped.presenter->presentCountBySyncInterval,
              batched.presenter->presentCountBySyncInterval, "the presentations");
    checkSame(stepped.presenter->presentedImage, batched.presenter->presentedImage,
              "the presented image");
    checkSame(stepped.presenter->paletteUploadCount, batched.presenter->paletteUploadCount,
              "the palette transfers");
    checkSame(stepped.presenter->uploadedPalette, batched.presenter->uploadedPalette,
              "the transferred palette");
}

void runOneInput(std::span<const std::uint8_t> data) {
    Harness& h = harness();
    CoreRunInput input = parseCoreRunInput(data);
    if (input.image.size() > maxProgramSize) {
        input.image = input.image.first(maxProgramSize);
    }

    prepareMachine(h.stepped, *h.fresh.machine, h.dirtyRanges);
    prepareMachine(h.batched, *h.fresh.machine, h.dirtyRanges);
    h.dirtyRanges.clear();

    const Platform platform = platformTable[input.ruleSetIndex].platform;
    for (FuzzMachine* fuzzMachine : {&h.stepped, &h.batched}) {
        Machine& machine = *fuzzMachine->machine;
        applyRuleSet(machine, defaultRuleSet(platform));
        initialisePacing(machine, 0, 1'000'000);
        machine.megaSmooth = input.megaSmooth ? 1 : 0;
        machine.vsync = input.vsync ? 1 : 0;
    }

    bool loadedFromFile = false;
    if (input.loadThroughFile && writeImageFile(h.imageFile, input.image)) {
        const LoadResult result = loadProgram(*h.stepped.machine, h.imageFile.string());
        check(static_cast<bool>(result), "a program image written to a file does not load");
        loadedFromFile = true;
    }
    if (!loadedFromFile) {
        copyImageAsLoadProgramWould(*h.stepped.machine, input.image);
    }
    copyImageAsLoadProgramWould(*h.batched.machine, input.image);
    h.dirtyRanges.push_back(
        {programStart, programStart + static_cast<std::uint32_t>(input.image.size())});

    for (FuzzMachine* fuzzMachine : {&h.stepped, &h.batched}) {
        Machine& machine = *fuzzMachine->machine;
        if (input.placePlatformByte) {
            machine.memory[programStart - 1] = input.platformByte;
        }
        reset(machine);
        enterStartMode(machine, input.startMode);
    }
    check(std::memcmp(h.stepped.machine->memory.data(), h.batched.machine->memory.data(),
                      programStart + input.image.size()) == 0,
          "loadProgram placed the image differently from a plain copy");

    const SteppedRun stepped = runStepped(h.stepped, input);
    runBatched(*h.batched.machine, input, stepped.executed);

    const std::uint32_t writtenEnd = std::min<std::uint32_t>(stepped.highestIndex + 16, memorySize);
    h.dirtyRanges.push_back({stepped.lowestIndex, writtenEnd});
    updateFrameImage(*h.stepped.machine);
    updateFrameImage(*h.batched.machine);
    compareMachines(h.stepped, h.batched, h.dirtyRanges);
}

} // namespace

} // namespace tinkerloom::fuzzing

// The parsed image is a view into data, so nothing may keep it after this call returns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tinkerloom::fuzzing::runOneInput(std::span<const std::uint8_t>(data, size));
    return 0;
}
