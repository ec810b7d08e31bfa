/*
 * Serves small requests from one linked free list per size class and passes the rest to the heap.
 * A waiting block holds the list link in its own memory, so the lists cost no extra allocation.
 * One mutex guards all the lists and their count.
 */
#include "engine/BlockPool.h"

#include <cstdlib>
#include <mutex>

#include "engine/PoolSupport.h"

namespace engine {
namespace {

using pool::kPooled;

// 2048 / 64 gives 32 classes.
constexpr size_t kClasses = BlockPool::kLargest / BlockPool::kGranule;

struct FreeBlock {
  FreeBlock* next;
};

struct Lists {
  std::mutex mutex;
  FreeBlock* heads[kClasses] = {};
  size_t count = 0;
};

Lists& TheLists() { return pool::Immortal<Lists>(); }

size_t ClassOf(size_t size) { return pool::ClassOf(size, BlockPool::kGranule); }

}  // namespace

void* BlockPool::Allocate(size_t size) {
  if (kPooled && size <= kLargest) {
    const size_t c = ClassOf(size);
    Lists& lists = TheLists();
    {
      // Held for the list work only; a heap allocation happens after it is released.
      std::lock_guard lock(lists.mutex);
      if (FreeBlock* block = lists.heads[c]) {
        lists.heads[c] = block->next;
        --lists.count;
        return block;
      }
    }
    // A fresh block is as big as its class, so it can serve any request of the class later.
    size = (c + 1) * kGranule;
  }
  return pool::HeapBlock(size);
}

void BlockPool::Free(void* block, size_t size) noexcept {
  if (!block) return;
  if (kPooled && size <= kLargest) {
    Lists& lists = TheLists();
    std::lock_guard lock(lists.mutex);
    auto* b = static_cast<FreeBlock*>(block);
    // The size alone picks the list, so a wrong one could later hand out a block that is too
    // small.
    FreeBlock*& head = lists.heads[ClassOf(size)];
    b->next = head;
    head = b;
    ++lists.count;
    return;
  }
  std::free(block);
}

bool BlockPool::Pooling() { return kPooled; }

size_t BlockPool::FreeBlocks() {
  Lists& lists = TheLists();
  std::lock_guard lock(lists.mutex);
  return lists.count;
}

}  // namespace engine
