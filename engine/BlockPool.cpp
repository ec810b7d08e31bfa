#include "engine/BlockPool.h"

#include <cstdlib>
#include <mutex>

namespace engine {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

constexpr size_t kClasses = BlockPool::kLargest / BlockPool::kGranule;

struct FreeBlock {
  FreeBlock* next;
};

struct Lists {
  std::mutex mutex;
  FreeBlock* heads[kClasses] = {};
  size_t count = 0;
};

Lists& TheLists() {
  // Never destroyed: blocks may come back during static destruction.
  static Lists* lists = new Lists;
  return *lists;
}

size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / BlockPool::kGranule; }

}  // namespace

void* BlockPool::Allocate(size_t size) {
  if (kPooled && size <= kLargest) {
    const size_t c = ClassOf(size);
    Lists& lists = TheLists();
    {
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
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void BlockPool::Free(void* block, size_t size) noexcept {
  if (!block) return;
  if (kPooled && size <= kLargest) {
    Lists& lists = TheLists();
    std::lock_guard lock(lists.mutex);
    auto* b = static_cast<FreeBlock*>(block);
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
