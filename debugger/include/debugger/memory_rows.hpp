// Memory as a view shows it: rows of 16 bytes in hex and as characters, from any address.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tinkerloom {

struct Machine;

inline constexpr std::uint32_t memoryRowBytes = 16;

struct MemoryRow {
    std::uint32_t address = 0;
    std::uint32_t count = 0; // bytes in the row: 16, fewer for the last row of memory
    std::array<std::uint8_t, memoryRowBytes> bytes{};
    // "000300  48 49 00 FF ...  HI.." : the address in six digits (memory is 32 MiB: seven
    // from 0x1000000), the bytes, then each byte from 0x20 to 0x7E as itself and '.' for the
    // others. A short row keeps the columns of a full one.
    std::string text;
};

// Up to `rowCount` rows from `first` on (unaligned is fine), stopping at the end of memory; none
// when `first` lies past it.
std::vector<MemoryRow> memoryRows(const Machine& machine, std::uint32_t first,
                                  std::uint32_t rowCount);

} // namespace tinkerloom
