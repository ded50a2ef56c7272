// The machine's memory: memorySize bytes, taken from the system already zeroed.
//
// A program uses a few kilobytes of the 32 MiB, and zeroing all of it byte by byte (with a page
// fault for every 4 KiB as the zeros land) was most of the time it took to make a machine and
// to load a program: some 90 % of a short run of tinkerloom-run. Zeroed storage from the system
// costs nothing until a page is used, so making the memory and clearing it take fresh storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tinkerloom {

class MachineMemory {
public:
    static constexpr std::size_t byteCount = 0x2000000; // 32 MiB

    // Throws std::bad_alloc when the system has no 32 MiB to give.
    MachineMemory();
    MachineMemory(const MachineMemory&) = delete;
    MachineMemory& operator=(const MachineMemory&) = delete;

    // Sets every byte to 0, by fresh zeroed storage where the system has it and by writing
    // zeros over the old storage where it has not; it never fails. Pointers into the memory
    // taken before are no longer valid.
    void clear();
    // Sets every byte to `value`.
    void fill(std::uint8_t value);

    std::uint8_t& operator[](std::size_t address) { return bytes_.get()[address]; }
    const std::uint8_t& operator[](std::size_t address) const { return bytes_.get()[address]; }
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    static constexpr std::size_t size() { return byteCount; }
    std::uint8_t* begin() { return data(); }
    std::uint8_t* end() { return data() + byteCount; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + byteCount; }

private:
    struct FreeBytes {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t[], FreeBytes> bytes_;
};

} // namespace tinkerloom
