/*
 * Checks that freed blocks are kept and handed out again, by comparing addresses and the change in
 * FreeBlocks. Both tests are skipped when pooling is off, because then neither figure says
 * anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/BlockPool.h"

namespace {

using engine::BlockPool;

TEST(BlockPoolTest, AFreedBlockServesLaterRequestsOfItsSizeClassOnly) {
  if (!BlockPool::Pooling()) GTEST_SKIP() << "every request goes to the heap in this build";
  struct Case {
    size_t freed, asked;
    bool pooled;  // the freed block waits on a list
    bool reused;  // and the request gets it back
  };
  // The rows probe the edges of 64-byte classes: 65 to 128 share one, so 100 serves 128 but not
  // 129, and 1985 still belongs with 2048. A block of 3000 is never kept.
  constexpr Case kCases[] = {
      {100, 100, true, true},   {100, 65, true, true},    {100, 128, true, true},
      {100, 129, true, false},  {64, 1, true, true},      {1, 64, true, true},
      {2048, 1985, true, true}, {2048, 2049, true, false}, {3000, 3000, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.freed << " then " << c.asked);
    void* first = BlockPool::Allocate(c.freed);
    std::memset(first, 0xAB, c.freed);
    const size_t before = BlockPool::FreeBlocks();
    BlockPool::Free(first, c.freed);
    EXPECT_EQ(BlockPool::FreeBlocks(), before + (c.pooled ? 1 : 0));
    void* second = BlockPool::Allocate(c.asked);
    std::memset(second, 0xCD, c.asked);  // the whole class is usable, whoever asked first
    // The heap is free to return the same address or another, so nothing is expected for unpooled
    // sizes.
    if (c.pooled) {
      EXPECT_EQ(second == first, c.reused);
    }
    BlockPool::Free(second, c.asked);
  }
}

TEST(BlockPoolTest, SharedRecordsGoBackToThePoolWithTheirLastOwner) {
  if (!BlockPool::Pooling()) GTEST_SKIP() << "every request goes to the heap in this build";
  auto record = std::allocate_shared<int>(engine::PoolAllocator<int>(), 7);
  std::shared_ptr<int> copy = record;
  const size_t held = BlockPool::FreeBlocks();
  record.reset();
  // The count must not move while the copy still owns the record.
  EXPECT_EQ(BlockPool::FreeBlocks(), held);
  copy.reset();
  EXPECT_EQ(BlockPool::FreeBlocks(), held + 1);
  auto again = std::allocate_shared<int>(engine::PoolAllocator<int>(), 8);
  EXPECT_EQ(*again, 8);
  EXPECT_EQ(BlockPool::FreeBlocks(), held);
}

}  // namespace
