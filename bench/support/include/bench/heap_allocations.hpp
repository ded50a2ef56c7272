// The benchmarks count the heap allocations a case makes while it runs (there should be none
// on a hot path): linking this library replaces the global operator new with one that counts.
#pragma once

#include <cstdint>

namespace tinkerloom::bench {

// Every allocation through operator new since the program started.
std::uint64_t heapAllocations();

} // namespace tinkerloom::bench
