// The --trace file: one line per instruction, written through a large buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tinkerloom {
struct Machine;
}

namespace tinkerloom::runner {

struct InstructionTrace {
    std::FILE* file = nullptr;
    std::string path;
    std::vector<char> pending; // lines not yet written
    bool failed = false;       // a write failed; nothing more is attempted
    std::string failure;       // why
};

// Opens (creating or truncating) the trace file. False, with `reason` set, when it cannot.
bool openInstructionTrace(InstructionTrace& trace, const std::string& path, std::string& reason);

// "0200 00E0 V 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F I 000200 SP 00": the address
// and word of the instruction (its first word, for the four-byte 01NN), then the registers as
// the instruction left them.
void traceInstruction(InstructionTrace& trace, std::uint16_t address, std::uint16_t word,
                      const Machine& machine);

// Writes what is pending and closes the file. False, with `reason` set, when any write failed.
bool closeInstructionTrace(InstructionTrace& trace, std::string& reason);

} // namespace tinkerloom::runner
