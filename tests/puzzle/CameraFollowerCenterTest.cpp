/*
 * Drives a camera target through a small JSON scene and checks where it ends up: midway between
 * centre and player, on the player, or on a temporary object. A case loads the scene, which also
 * runs one frame, then changes a switch, a preference or an object, steps again and compares
 * positions. The player-only choice is kept in the preference store and so survives a reload,
 * while the move switch is not stored.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/GameObject.h"
#include "engine/Prefs.h"
#include "engine/Transform.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/ui/UiToggle.h"
#include "puzzle/CameraFollowerCenter.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;

/// A scene with the follow camera's target, a fixed centre at (0, 0, 0), a player at
/// (4, 0, 2), a camera rig and the two switches; halfway is (2, 0, 1).
constexpr const char* kScene = R"({
  "name": "Follow",
  "objects": [
    {"name": "Rig", "components": [{"type": "VirtualCamera", "fields": {"positionDamping": 0}}]},
    {"name": "Center"},
    {"name": "Player", "transform": {"position": [4, 0, 2]}},
    {"name": "Only Player", "components": [{"type": "UiToggle"}]},
    {"name": "Move", "components": [{"type": "UiToggle"}]},
    {"name": "Camera Target", "components": [{"type": "CameraFollowerCenter", "fields": {
      "myCamera": "Rig", "center": "Center", "player": "Player",
      "toggle": "Only Player", "moveToggle": "Move"}}]}
  ]
})";

// These repeat the positions written in kScene, so both must change together. The points lie more
// than 2 apart, far beyond the tolerance in ExpectAt, so a target in the wrong mode cannot pass
// for the right one.
const glm::vec3 kCenter{0, 0, 0}, kPlayer{4, 0, 2}, kHalfway{2, 0, 1};

class CameraFollowerCenterTest : public herd::test::AppTest {
 protected:
  // The scene is written but not loaded here, so that a case can put values into the preference
  // store before its first Load().
  void SetUp() override {
    AppTest::SetUp();
    content.Write("scenes/follow.json", kScene);
    StartApp();
  }
  /// (Re)loads the scene and runs its first frame.
  void Load() {
    app->LoadSceneFileNow("scenes/follow.json");
    Step();
  }
  // A reload replaces the scene's objects, so these helpers look them up by name on every call
  // instead of keeping references. The results are dereferenced unchecked: a name must exist in
  // kScene and still be alive.
  CameraFollowerCenter& Follower() { return *GameObject::Find("Camera Target")->GetComponent<CameraFollowerCenter>(); }
  engine::UiToggle& Toggle(const char* name) { return *GameObject::Find(name)->GetComponent<engine::UiToggle>(); }
  engine::Transform& Object(const char* name) { return GameObject::Find(name)->transform(); }
  glm::vec3 Target() { return Object("Camera Target").Position(); }
};

// Compares axis by axis, each allowed to differ by less than 1e-4 to absorb float rounding.
void ExpectAt(glm::vec3 actual, glm::vec3 expected) {
  EXPECT_TRUE(glm::all(glm::epsilonEqual(actual, expected, 1e-4f)))
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

TEST_F(CameraFollowerCenterTest, WithoutAStoredModeTheViewIsHalfwayAndNothingIsWrittenBack) {
  Load();
  EXPECT_FALSE(Follower().OnlyPlayer());
  EXPECT_FALSE(Toggle("Only Player").IsOn());
  EXPECT_TRUE(Toggle("Move").IsOn());
  ExpectAt(Target(), kHalfway);
  // Bringing the switches in line with the mode must not count as a choice by the player, or the
  // first load would already store a default.
  EXPECT_FALSE(engine::Prefs::HasKey("cameraOnlyPlayer"));
  auto* rig = GameObject::Find("Rig")->GetComponent<engine::VirtualCamera>();
  // kScene gives the rig neither a follow nor a lookAt target, so the component has to have filled
  // in both from its myCamera field.
  EXPECT_EQ(rig->follow.Get(), &Object("Camera Target"));
  EXPECT_EQ(rig->lookAt.Get(), &Object("Camera Target"));
}

// The click reaches the store at once, before any frame runs; the position is read after the next
// Step().
TEST_F(CameraFollowerCenterTest, TheToggleStoresThePlayerOnlyViewAndAReloadRestoresIt) {
  Load();
  ASSERT_TRUE(Toggle("Only Player").Click());
  EXPECT_EQ(engine::Prefs::GetInt("cameraOnlyPlayer"), 1);
  Step();
  ExpectAt(Target(), kPlayer);

  // The reload discards the running component, so the mode can come back only through the store.
  Load();
  EXPECT_TRUE(Follower().OnlyPlayer());
  EXPECT_TRUE(Toggle("Only Player").IsOn());
  ExpectAt(Target(), kPlayer);

  // And back off: stored as 0, the halfway view again.
  ASSERT_TRUE(Toggle("Only Player").Click());
  EXPECT_EQ(engine::Prefs::GetInt("cameraOnlyPlayer"), 0);
  Step();
  ExpectAt(Target(), kHalfway);
}

TEST_F(CameraFollowerCenterTest, ClearingTheStoreBringsBackTheHalfwayView) {
  engine::Prefs::SetInt("cameraOnlyPlayer", 1);
  Load();
  ExpectAt(Target(), kPlayer);
  engine::Prefs::DeleteAll();
  Load();
  EXPECT_FALSE(Toggle("Only Player").IsOn());
  ExpectAt(Target(), kHalfway);
}

// Checks which rule wins: a temporary object beats everything, then a destroyed player falls back
// to the centre, and the mode decides last. The final row sets all three flags: the target goes to
// (-3, 1, 5), and once the temporary object is cleared to (0, 0, 0), although player-only is
// stored.
TEST_F(CameraFollowerCenterTest, WhereTheTargetSitsInEachModeAndWithATemporaryObject) {
  struct Case {
    const char* what;
    bool onlyPlayer, playerGone, temporary;
    glm::vec3 expected;
  };
  const glm::vec3 temporaryAt{-3, 1, 5};
  const Case cases[] = {
      {"halfway", false, false, false, kHalfway},
      {"player only", true, false, false, kPlayer},
      {"halfway, player destroyed", false, true, false, kCenter},
      {"player only, player destroyed", true, true, false, kCenter},
      {"halfway, temporary", false, false, true, temporaryAt},
      {"player only, temporary", true, false, true, temporaryAt},
      {"player destroyed, temporary", true, true, true, temporaryAt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written for both modes, since the store still holds the value of the previous row.
    engine::Prefs::SetInt("cameraOnlyPlayer", c.onlyPlayer ? 1 : 0);
    Load();
    if (c.playerGone) engine::DestroyNow(*GameObject::Find("Player"));
    if (c.temporary) {
      GameObject& stand = GameObject::Create("Stand");
      stand.transform().Position(temporaryAt);
      Follower().temporary = stand.transform();
    }
    Step();
    ExpectAt(Target(), c.expected);
    // Without the temporary object the mode's own point comes back.
    if (c.temporary) {
      Follower().temporary = nullptr;
      Step();
      ExpectAt(Target(), c.playerGone ? kCenter : c.onlyPlayer ? kPlayer : kHalfway);
    }
  }
}

TEST_F(CameraFollowerCenterTest, MoveSwitchOffFreezesTheTargetAndOnResumes) {
  Load();
  ASSERT_TRUE(Toggle("Move").Click());
  EXPECT_FALSE(Follower().start);
  // Halfway to the new player position is (4, 0, 0), so a target that still followed would visibly
  // leave (2, 0, 1) during the three frames.
  Object("Player").Position({8, 0, 0});
  Step(3);
  ExpectAt(Target(), kHalfway);
  ASSERT_TRUE(Toggle("Move").Click());
  Step();
  ExpectAt(Target(), {4, 0, 0});
  EXPECT_FALSE(engine::Prefs::HasKey("cameraOnlyPlayer"));  // the follow switch is not stored
}

TEST_F(CameraFollowerCenterTest, WithoutACenterTheTargetStays) {
  Load();
  engine::DestroyNow(*GameObject::Find("Center"));
  // With the player moved, following in either mode would show as (4, 0, 0) or (8, 0, 0). A lost
  // centre holds the last position, unlike a lost player, which sends the target to the centre.
  Object("Player").Position({8, 0, 0});
  Step();
  ExpectAt(Target(), kHalfway);
}

TEST_F(CameraFollowerCenterTest, OnlyPlayerStoresAndShowsWhileCacheOnlyPlayerDoesNeither) {
  Load();
  Follower().CacheOnlyPlayer();
  Step();
  ExpectAt(Target(), kPlayer);
  EXPECT_FALSE(Toggle("Only Player").IsOn());
  EXPECT_FALSE(engine::Prefs::HasKey("cameraOnlyPlayer"));
  Load();
  ExpectAt(Target(), kHalfway);  // for that scene only

  // Switch and store are checked with no Step() in between: the setter has to update both within
  // the call.
  Follower().OnlyPlayer(true);
  EXPECT_TRUE(Toggle("Only Player").IsOn());
  EXPECT_EQ(engine::Prefs::GetInt("cameraOnlyPlayer"), 1);
  Follower().OnlyPlayer(false);
  EXPECT_FALSE(Toggle("Only Player").IsOn());
  EXPECT_EQ(engine::Prefs::GetInt("cameraOnlyPlayer"), 0);
}

}  // namespace
