#pragma once
#include <cstddef>

namespace herd::bench {

/// Heap allocations made through operator new since the program started. The benchmark program
/// replaces the global operator new to count them.
size_t Allocations();

}  // namespace herd::bench
