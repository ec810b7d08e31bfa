#pragma once
#include <cstddef>

namespace engine {

/// Blocks for game objects and components, one size class per 16 bytes: a request takes the
/// free block of its class at the lowest address, and only then a new one. So what a level
/// makes together lies together, in the order it was made, whatever earlier levels left behind:
/// a frame's walk over one kind of component reads memory close by instead of a page apart,
/// as a heap that has served a few levels would hand it out.
///
/// A block whose size is a whole number of cache lines (kLine) starts on a line, pooled or not.
///
/// The pool lives as long as the process (it is never destroyed), so a block may be freed at
/// any time. Thread-safe. Under AddressSanitizer every request goes to the heap, so that use
/// after free is still caught.
class PackedPool {
 public:
  /// [Units: bytes] Requests above this go to the heap.
  static constexpr size_t kLargest = 2048;
  static constexpr size_t kGranule = 16;
  static constexpr size_t kLine = 64;

  /// A block of at least `size` bytes, aligned as operator new aligns. Throws std::bad_alloc.
  static void* Allocate(size_t size);
  /// Takes back a block from Allocate; `size` is the size asked for.
  static void Free(void* block, size_t size) noexcept;
  /// False where every request goes to the heap (under AddressSanitizer).
  static bool Pooling();
};

}  // namespace engine
