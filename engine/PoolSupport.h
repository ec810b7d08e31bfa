#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

// What the engine's block pools (BlockPool, PackedPool) have in common.
namespace engine::pool {

// Under AddressSanitizer every request goes to the heap, so that use after free is caught.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif

/// The size class of a request of `size` bytes, classes `granule` bytes wide from zero.
constexpr size_t ClassOf(size_t size, size_t granule) { return size == 0 ? 0 : (size - 1) / granule; }

/// A block straight from the heap. Throws std::bad_alloc.
inline void* HeapBlock(size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

/// A pool's state, made on first use and never destroyed: blocks may come back during static
/// destruction.
template <class State>
State& Immortal() {
  static State* state = new State;
  return *state;
}

}  // namespace engine::pool
