/*
 * Cuts a stretch of memory into rows, each holding its own copy of the bytes and a text made from
 * that copy alone, so that a row already built does not change when the machine runs on.
 */
#include "debugger/memory_rows.hpp"

#include "core/machine.hpp"

#include <algorithm>
#include <cstdio>

namespace tinkerloom {

namespace {

std::string rowText(const MemoryRow& row) {
    char piece[16];
    std::snprintf(piece, sizeof piece, "%06X ", unsigned{row.address});
    std::string text = piece;
    for (std::uint32_t k = 0; k < memoryRowBytes; ++k) {
        if (k < row.count) {
            std::snprintf(piece, sizeof piece, " %02X", unsigned{row.bytes[k]});
            text += piece;
        } else {
            // As wide as " %02X", so the characters start in the same column whether or not the
            // row is full.
            text += "   ";
        }
    }
    text += "  ";
    for (std::uint32_t k = 0; k < row.count; ++k) {
        const std::uint8_t byte = row.bytes[k];
        text += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
    }
    return text;
}

} // namespace

std::vector<MemoryRow> memoryRows(const Machine& machine, std::uint32_t first,
                                  std::uint32_t rowCount) {
    std::vector<MemoryRow> rows;
    for (std::uint64_t address = first; rows.size() < rowCount && address < memorySize;
         address += memoryRowBytes) {
        MemoryRow row;
        row.address = static_cast<std::uint32_t>(address);
        // The loop's condition keeps the difference at 1 or more: a row starting 5 bytes before
        // the end gets a count of 5, and the copy stays inside memory.
        row.count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(memoryRowBytes, memorySize - address));
        std::copy_n(machine.memory.data() + address, row.count, row.bytes.begin());
        row.text = rowText(row);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tinkerloom
