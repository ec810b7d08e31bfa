#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/PackedPool.h"

namespace {

using engine::PackedPool;

// No object of the engine is this big, so the class is the test's own.
constexpr size_t kSize = 1990;

TEST(PackedPoolTest, BlocksComeBackLowestAddressFirstWhateverTheOrderFreed) {
  if (!PackedPool::Pooling()) GTEST_SKIP() << "every request goes to the heap in this build";
  std::vector<char*> taken;
  for (int i = 0; i < 40; ++i) {
    taken.push_back(static_cast<char*>(PackedPool::Allocate(kSize)));
    std::memset(taken.back(), i, kSize);
  }
  // Freed out of order, as a level's objects are, with some still in use.
  std::vector<char*> freed;
  for (size_t i = 0; i < taken.size(); i += 3) freed.push_back(taken[(i * 7) % taken.size()]);
  std::sort(freed.begin(), freed.end());
  freed.erase(std::unique(freed.begin(), freed.end()), freed.end());
  std::vector<char*> scrambled = freed;
  std::reverse(scrambled.begin(), scrambled.end());
  std::rotate(scrambled.begin(), scrambled.begin() + 3, scrambled.end());
  for (char* p : scrambled) PackedPool::Free(p, kSize);

  std::vector<char*> again;
  for (size_t i = 0; i < freed.size(); ++i) again.push_back(static_cast<char*>(PackedPool::Allocate(kSize)));
  EXPECT_EQ(again, freed);

  for (char* p : taken) PackedPool::Free(p, kSize);
}

TEST(PackedPoolTest, AFreedBlockServesItsOwnSizeClassOnly) {
  if (!PackedPool::Pooling()) GTEST_SKIP() << "every request goes to the heap in this build";
  struct Case {
    size_t freed, asked;
    bool reused;
  };
  // Classes are 16 bytes wide: 1985..2000 is one.
  constexpr Case kCases[] = {{kSize, kSize, true}, {kSize, 1985, true}, {kSize, 2000, true}, {kSize, 1984, false},
                             {kSize, 2001, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.freed << " then " << c.asked);
    // The block just freed is the lowest of its class again, as it was when taken.
    void* first = PackedPool::Allocate(c.freed);
    PackedPool::Free(first, c.freed);
    void* second = PackedPool::Allocate(c.asked);
    std::memset(second, 0xCD, c.asked);  // the whole class is usable, whoever asked first
    EXPECT_EQ(second == first, c.reused);
    PackedPool::Free(second, c.asked);
  }
}

}  // namespace
