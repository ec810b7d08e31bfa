#include <gtest/gtest.h>

#include "engine/InlineVector.h"

namespace {

// Values must survive the move to the heap past the inline room, and clearing must bring the
// list back inside the object.
TEST(InlineVectorTest, KeepsValuesInOrderAcrossTheSpillAndBack) {
  engine::InlineVector<int, 3> v;
  const int* inside = v.data();
  for (int i = 0; i < 7; ++i) {
    v.push_back(10 * i);
    ASSERT_EQ(v.size(), size_t(i + 1));
    for (int j = 0; j <= i; ++j) EXPECT_EQ(v[size_t(j)], 10 * j) << "after " << i + 1 << " values";
  }
  EXPECT_NE(v.data(), inside);
  v[5] = -1;
  EXPECT_EQ(v[5], -1);

  v.assign(2, 4);
  EXPECT_EQ(v.data(), inside);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[1], 4);
  v.assign(5, 9);
  int sum = 0;
  for (int x : v) sum += x;
  EXPECT_EQ(sum, 45);
  v.clear();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.data(), inside);
}

}  // namespace
