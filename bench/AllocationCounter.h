#pragma once
#include <cstddef>

namespace herd::bench {

/// Heap allocations made through operator new since the program started. The benchmark program
/// replaces the global operator new to count them.
size_t Allocations();

/// While on, and when the environment has HERD_ALLOC_SITES set, each allocation's call stack is
/// recorded; at exit the program prints the most frequent stacks to stderr. Lets a frame
/// benchmark say where its allocations come from.
void RecordAllocationSites(bool on);

}  // namespace herd::bench
