#include "bench/heap_allocations.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

// The replaced global operators below pair malloc with free themselves; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::uint64_t> allocationCount{0};

} // namespace

void* operator new(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace tinkerloom::bench {

std::uint64_t heapAllocations() {
    return allocationCount.load(std::memory_order_relaxed);
}

} // namespace tinkerloom::bench
