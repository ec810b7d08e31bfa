/*
 * Exercises a grid that hands out slot ids through Push, takes them back through Remove and
 * rewinds its search through Reset. Which slots are taken and where the search stands are separate
 * state, and several tests turn on that difference. Ids are ordered (row, layer, column), while
 * the constructor and the numeric Remove take row, column, layer. The last test stores such an id
 * on a scene object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/GameObject.h"
#include "support/AppFixture.h"
#include "toolkit/QueueStuff.h"
#include "toolkit/QueueStuffExtensions.h"
#include "toolkit/QueueStuffInstance.h"

namespace {

using Pelmor::QueueStuff;
using Slots = std::vector<glm::vec3>;

// Push answers with this when it finds no free slot; real ids have no negative part, so the two
// can't be confused.
const glm::vec3 kNone(-1, -1, -1);

Slots PushAll(QueueStuff& grid, int count) {
  Slots out;
  for (int i = 0; i < count; ++i) out.push_back(grid.Push());
  return out;
}

TEST(QueueStuffTest, FillsRowsThenColumnsThenLayers) {
  QueueStuff grid(2, 3, 2);
  // (row, layer, column): rows fastest, then columns, then layers.
  const Slots expected = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 0, 2}, {1, 0, 2},
                          {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}, {0, 1, 2}, {1, 1, 2}, kNone};
  // 2 rows x 3 columns x 2 layers make 12 slots, so the thirteenth push comes back empty-handed.
  EXPECT_EQ(PushAll(grid, 13), expected);
  EXPECT_TRUE(grid.IsFull());
}

TEST(QueueStuffTest, SmallGridsHandOutTheirSlotsThenNone) {
  struct Case {
    int row, column, y;
    Slots slots;
  };
  const Case cases[] = {
      {2, 2, 1, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, kNone}},
      {1, 1, 2, {{0, 0, 0}, {0, 1, 0}, kNone}},
      {1, 1, 1, {{0, 0, 0}, kNone, kNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "x" + std::to_string(c.column) + "x" + std::to_string(c.y));
    QueueStuff grid(c.row, c.column, c.y);
    EXPECT_FALSE(grid.IsFull());
    EXPECT_EQ(PushAll(grid, int(c.slots.size())), c.slots);
    EXPECT_TRUE(grid.IsFull());
  }
}

TEST(QueueStuffTest, VectorSizesAreTruncated) {
  QueueStuff grid(glm::vec3(2.9f, 1.5f, 1.2f));  // 2 rows, 1 column, 1 layer
  EXPECT_EQ(PushAll(grid, 3), (Slots{{0, 0, 0}, {1, 0, 0}, kNone}));
}

TEST(QueueStuffTest, DimensionsBelowOneAreRefused) {
  const glm::ivec3 sizes[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {-1, 2, 2}, {2, 2, -5}};
  for (glm::ivec3 s : sizes) {
    SCOPED_TRACE(s.x * 100 + s.y * 10 + s.z);
    EXPECT_THROW(QueueStuff(s.x, s.y, s.z), std::invalid_argument);
  }
  EXPECT_THROW(QueueStuff(glm::vec3(0.9f, 2, 2)), std::invalid_argument);
  // Converting NaN to int is undefined in C++, so it has to be refused before the truncation.
  EXPECT_THROW(QueueStuff(glm::vec3(std::nanf(""), 2, 2)), std::invalid_argument);
}

TEST(QueueStuffTest, FreedSlotBehindTheCursorComesBackOnlyAfterReset) {
  QueueStuff grid(1, 1, 2);
  PushAll(grid, 2);
  grid.Remove(glm::vec3(0, 0, 0));
  // IsFull follows the number of taken slots, not the cursor: a slot is open here although the
  // next pushes can't reach it.
  EXPECT_FALSE(grid.IsFull());
  EXPECT_EQ(PushAll(grid, 2), (Slots{kNone, kNone}));
  grid.Reset();
  EXPECT_EQ(grid.Push(), glm::vec3(0, 0, 0));
  EXPECT_TRUE(grid.IsFull());
}

TEST(QueueStuffTest, InASingleLayerTheExhaustedCursorRestsOnTheFirstCell) {
  QueueStuff first(2, 1, 1);
  // The third push fails and leaves the cursor on (0, 0, 0), so a slot freed afterwards is found
  // without a Reset, unlike in the two-layer grid above.
  PushAll(first, 3);
  first.Remove(glm::vec3(0, 0, 0));
  EXPECT_EQ(first.Push(), glm::vec3(0, 0, 0));

  QueueStuff second(2, 1, 1);
  PushAll(second, 3);
  second.Remove(glm::vec3(1, 0, 0));
  EXPECT_EQ(second.Push(), glm::vec3(1, 0, 0));
}

TEST(QueueStuffTest, ResetKeepsTakenSlotsTaken) {
  QueueStuff grid(2, 2, 1);
  PushAll(grid, 2);
  // Only the search goes back to the start; (0, 0, 0) and (1, 0, 0) are still taken and get
  // skipped.
  grid.Reset();
  EXPECT_EQ(PushAll(grid, 3), (Slots{{0, 0, 1}, {1, 0, 1}, kNone}));
}

TEST(QueueStuffTest, RemoveByNumbersTakesRowColumnLayer) {
  QueueStuff grid(2, 2, 2);
  PushAll(grid, 8);
  grid.Remove(0, 1, 1);  // row 0, column 1, layer 1: slot id (0, 1, 1)
  grid.Reset();
  EXPECT_EQ(grid.Push(), glm::vec3(0, 1, 1));
  // The push above took (0, 1, 1) again, so this opens the single free slot in the grid.
  grid.Remove(glm::vec3(1, 0, 1));  // row 1, layer 0, column 1
  grid.Reset();
  EXPECT_EQ(grid.Push(), glm::vec3(1, 0, 1));
}

TEST(QueueStuffTest, RemoveOutsideTheGridChangesNothing) {
  // Far beyond the range of int, so the range has to be checked before any conversion.
  const float huge = 1e20f;
  const glm::vec3 ids[] = {kNone, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {-1, 0, 0}, {huge, 0, 0},
                           {0, std::numeric_limits<float>::quiet_NaN(), 0}};
  for (glm::vec3 id : ids) {
    SCOPED_TRACE(testing::PrintToString(std::vector<float>{id.x, id.y, id.z}));
    QueueStuff grid(2, 2, 2);
    PushAll(grid, 8);
    grid.Remove(id);
    EXPECT_TRUE(grid.IsFull());
    // Rewound so that the push searches from the first slot; kNone then shows that nothing was
    // freed.
    grid.Reset();
    EXPECT_EQ(grid.Push(), kNone);
  }
  QueueStuff grid(2, 2, 2);
  PushAll(grid, 8);
  grid.Remove(2, 0, 0);
  grid.Remove(0, -1, 0);
  grid.Remove(0, 0, 2);
  EXPECT_TRUE(grid.IsFull());
}

TEST(QueueStuffTest, FreeingAFreeSlotKeepsTheCountRight) {
  QueueStuff grid(2, 1, 1);
  grid.Push();
  // One slot is taken at this point. If this call lowered the count to 0, the next push would
  // bring it to 1 and the grid would never report full.
  grid.Remove(1, 0, 0);  // never taken
  grid.Push();
  EXPECT_TRUE(grid.IsFull());
}

class QueueStuffIdTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

TEST_F(QueueStuffIdTest, ObjectsRememberTheirSlotInOneComponent) {
  engine::GameObject& box = engine::GameObject::Create("Box");
  EXPECT_FALSE(Pelmor::QueueStuffExtensions::GetQueueStuffId(box).has_value());
  Pelmor::QueueStuffExtensions::SetQueueStuffId(box, {1, 0, 2});
  EXPECT_EQ(Pelmor::QueueStuffExtensions::GetQueueStuffId(box), glm::vec3(1, 0, 2));
  // A second id overwrites the first in the same component, which the count below confirms.
  Pelmor::QueueStuffExtensions::SetQueueStuffId(box, {0, 3, 0});
  EXPECT_EQ(Pelmor::QueueStuffExtensions::GetQueueStuffId(box), glm::vec3(0, 3, 0));
  EXPECT_EQ(box.GetComponents<Pelmor::QueueStuffInstance>().size(), 1u);
}

}  // namespace
