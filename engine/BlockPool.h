#pragma once
#include <cstddef>
#include <new>

namespace engine {

/// Small blocks for objects made and dropped many times a frame (routine frames, their shared
/// records): a freed block waits on a free list of its size class for the next request of that
/// class, so once the lists are warm a frame takes nothing from the heap. Size classes are
/// multiples of 64 bytes up to 2 KiB; bigger requests go straight to the heap.
///
/// The pool lives as long as the process (it is never destroyed), so a block may be freed at
/// any time, static destruction included. Thread-safe. Under AddressSanitizer every request goes
/// to the heap, so that use after free is still caught.
class BlockPool {
 public:
  /// [Units: bytes] Requests above this go to the heap.
  static constexpr size_t kLargest = 2048;
  static constexpr size_t kGranule = 64;

  /// A block of at least `size` bytes, aligned as operator new aligns. Throws std::bad_alloc.
  static void* Allocate(size_t size);
  /// Takes back a block from Allocate; `size` is the size asked for.
  static void Free(void* block, size_t size) noexcept;
  /// Blocks waiting on the free lists.
  static size_t FreeBlocks();
  /// False where every request goes to the heap (under AddressSanitizer).
  static bool Pooling();
};

/// A standard allocator over BlockPool, for containers and std::allocate_shared.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(BlockPool::Allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { BlockPool::Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace engine
