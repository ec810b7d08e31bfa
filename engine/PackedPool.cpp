#include "engine/PackedPool.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#include "engine/PoolSupport.h"

namespace engine {
namespace {

using pool::kPooled;

constexpr size_t kClasses = PackedPool::kLargest / PackedPool::kGranule;
// [Units: bytes] New blocks come in runs this long, cut in order.
constexpr size_t kRunBytes = 64 * 1024;

struct SizeClass {
  std::vector<std::byte*> free;  // a heap with the lowest address on top
  std::byte* next = nullptr;     // the rest of the newest run
  std::byte* end = nullptr;
};

struct Classes {
  std::mutex mutex;
  SizeClass classes[kClasses];
};

Classes& TheClasses() { return pool::Immortal<Classes>(); }

size_t ClassOf(size_t size) { return pool::ClassOf(size, PackedPool::kGranule); }

}  // namespace

void* PackedPool::Allocate(size_t size) {
  if (!kPooled || size > kLargest) return pool::HeapBlock(size, size != 0 && size % kLine == 0 ? kLine : 0);
  const size_t c = ClassOf(size);
  const size_t blockBytes = (c + 1) * kGranule;
  Classes& all = TheClasses();
  std::lock_guard lock(all.mutex);
  SizeClass& sc = all.classes[c];
  if (!sc.free.empty()) {
    std::pop_heap(sc.free.begin(), sc.free.end(), std::greater<>());
    std::byte* block = sc.free.back();
    sc.free.pop_back();
    return block;
  }
  if (sc.next == sc.end) {
    const size_t blocks = std::max<size_t>(1, kRunBytes / blockBytes);
    // Runs start on a cache line, so blocks of a whole number of lines do too.
    auto* run = static_cast<std::byte*>(pool::HeapBlock(blocks * blockBytes, kLine));
    sc.next = run;
    sc.end = run + blocks * blockBytes;
    // Room for every block of the run on the free heap, so that Free never allocates.
    sc.free.reserve(sc.free.capacity() + blocks);
  }
  std::byte* block = sc.next;
  sc.next += blockBytes;
  return block;
}

void PackedPool::Free(void* block, size_t size) noexcept {
  if (!block) return;
  if (!kPooled || size > kLargest) {
    std::free(block);
    return;
  }
  Classes& all = TheClasses();
  std::lock_guard lock(all.mutex);
  SizeClass& sc = all.classes[ClassOf(size)];
  sc.free.push_back(static_cast<std::byte*>(block));
  std::push_heap(sc.free.begin(), sc.free.end(), std::greater<>());
}

bool PackedPool::Pooling() { return kPooled; }

}  // namespace engine
