/*
 * Buffers a text trace of executed instructions in memory and writes it to a file in large blocks.
 * Opening must come first; each traced instruction then appends one line to pending, and closing
 * writes what is left. A write error is kept in the trace and reported at the close.
 */
#include "runner/instruction_trace.hpp"

#include "core/machine.hpp"
#include "runner/file_replacement.hpp"

#include <cerrno>
#include <cstring>

namespace tinkerloom::runner {

namespace {

constexpr std::size_t flushThreshold = 1 << 20;
constexpr char hexDigits[] = "0123456789ABCDEF";

// Takes digits from the highest down, so 0x2A with 4 digits shifts by 12, 8, 4 and 0 and gives
// 002A.
void appendHex(std::vector<char>& out, std::uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(hexDigits[(value >> shift) & 0xF]);
    }
}

// After a first failure the text is still cleared but no longer written, so pending stays bounded
// and the first reason is kept.
void writePending(InstructionTrace& trace) {
    if (!trace.failed && !trace.pending.empty() &&
        std::fwrite(trace.pending.data(), 1, trace.pending.size(), trace.file) !=
            trace.pending.size()) {
        trace.failed = true;
        trace.failure = std::strerror(errno);
    }
    trace.pending.clear();
}

} // namespace

bool openInstructionTrace(InstructionTrace& trace, const std::string& path, std::string& reason) {
    trace.path = path;
    trace.file = openOutputFile(path);
    if (trace.file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    trace.pending.reserve(flushThreshold + 128);
    return true;
}

void traceInstruction(InstructionTrace& trace, std::uint16_t address, std::uint16_t word,
                      const Machine& machine) {
    std::vector<char>& out = trace.pending;
    appendHex(out, address, 4);
    out.push_back(' ');
    appendHex(out, word, 4);
    out.push_back(' ');
    out.push_back('V');
    for (std::uint8_t value : machine.V) {
        out.push_back(' ');
        appendHex(out, value, 2);
    }
    out.insert(out.end(), {' ', 'I', ' '});
    appendHex(out, machine.I, 6);
    out.insert(out.end(), {' ', 'S', 'P', ' '});
    appendHex(out, machine.SP, 2);
    out.push_back('\n');
    if (out.size() >= flushThreshold) {
        writePending(trace);
    }
}

bool closeInstructionTrace(InstructionTrace& trace, std::string& reason) {
    if (trace.file == nullptr) {
        return true;
    }
    writePending(trace);
    // fclose flushes stdio's own buffer, so a full disk may show up here first.
    if (std::fclose(trace.file) != 0 && !trace.failed) {
        trace.failed = true;
        trace.failure = std::strerror(errno);
    }
    trace.file = nullptr;
    if (trace.failed) {
        reason = trace.failure;
        return false;
    }
    return true;
}

} // namespace tinkerloom::runner
