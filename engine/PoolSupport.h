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

/// A block straight from the heap, on an `alignment` boundary when one is given (a power of
/// two; the size is rounded up to it). Throws std::bad_alloc; std::free takes it back.
inline void* HeapBlock(size_t size, size_t alignment = 0) {
  void* p = alignment ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                      : std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  return p;
}

/// A pool's state, made on first use and never destroyed: blocks may come back during static
/// destruction.
template <class State>
State& Immortal() {
  static State* state = new State;
  return *state;
}

}  // namespace engine::pool
