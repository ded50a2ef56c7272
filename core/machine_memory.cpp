#include "core/machine_memory.hpp"

#include <cstring>
#include <new>

namespace tinkerloom {

namespace {

std::uint8_t* zeroedBytes() {
    // calloc creates the array of bytes, each 0; large blocks come straight from the system's
    // zeroed pages, so nothing is written here.
    return static_cast<std::uint8_t*>(std::calloc(MachineMemory::byteCount, 1));
}

} // namespace

MachineMemory::MachineMemory() : bytes_(zeroedBytes()) {
    if (!bytes_) {
        throw std::bad_alloc();
    }
}

void MachineMemory::clear() {
    if (std::uint8_t* fresh = zeroedBytes()) {
        bytes_.reset(fresh);
    } else {
        fill(0);
    }
}

void MachineMemory::fill(std::uint8_t value) {
    std::memset(bytes_.get(), value, byteCount);
}

} // namespace tinkerloom
