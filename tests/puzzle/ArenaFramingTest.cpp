#include <gtest/gtest.h>

#include <string>

#include "engine/camera/Camera.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiToggle.h"
#include "puzzle/ArenaFraming.h"
#include "support/PuzzleScene.h"

namespace herd::test {
namespace {

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

/// The shipped level in play at a screen size, once the camera has settled.
class ArenaFramingTest : public PuzzleSceneTest {
 protected:
  void Play(glm::ivec2 screen) {
    LoadLevel(24);  // the widest counter rows: four killers, an allowance of eight
    app->ScreenSize(screen);
    Step();
    // The play button, as a person presses it: the screens slide the counter and switches in.
    engine::Input::QueueTap(ScreenRect("Screens/Start Screen/Play Button").Center());
    RunFor(4.0f);
    ASSERT_TRUE(app->ActiveScene().Variables().IsTrue("GameType"));
  }
  ArenaFraming& Framing() { return *app->ActiveScene().Find("Camera Rig")->GetComponent<ArenaFraming>(); }
  engine::Rect ScreenRect(const std::string& path) {
    return app->ActiveScene().Find(path)->GetComponent<engine::UiRect>()->ScreenRect();
  }
  /// The screen rectangle around the points as the main camera shows them.
  engine::Rect OnScreen(const std::vector<glm::vec3>& points) {
    const engine::Camera& camera = *engine::Camera::Main();
    engine::Rect r{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (const glm::vec3& p : points) {
      const glm::vec3 s = camera.WorldToScreenPoint(p);
      EXPECT_GT(s.z, 0) << "in front of the camera";
      r.min = glm::min(r.min, glm::vec2(s));
      r.max = glm::max(r.max, glm::vec2(s));
    }
    return r;
  }
  void ExpectClearOfTheInterface(const engine::Rect& arena, glm::ivec2 screen) {
    EXPECT_GE(arena.min.x, 0);
    EXPECT_GE(arena.min.y, 0);
    EXPECT_LE(arena.max.x, screen.x);
    EXPECT_LE(arena.max.y, screen.y);
    const std::vector<std::string> elements = {"Screens/Counter", "Screens/Level"};
    for (size_t i = 0; i < elements.size(); ++i) {
      SCOPED_TRACE(elements[i]);
      const engine::Rect element = ScreenRect(elements[i]);
      EXPECT_GE(element.min.x, -0.5f);
      EXPECT_LE(element.max.x, screen.x + 0.5f);
      EXPECT_FALSE(Overlap(arena, element)) << "the element covers the arena";
      for (size_t j = i + 1; j < elements.size(); ++j)
        EXPECT_FALSE(Overlap(element, ScreenRect(elements[j]))) << "covers " << elements[j];
    }
    // The icons stay inside their counter.
    const engine::Rect counter = ScreenRect("Screens/Counter");
    for (const char* row : {"Screens/Counter/Killer Row", "Screens/Counter/Normal Row"}) {
      const engine::Transform& t = app->ActiveScene().Find(row)->transform();
      for (size_t i = 0; i < t.ChildCount(); ++i) {
        const engine::Rect icon = t.GetChild(i).gameObject().GetComponent<engine::UiRect>()->ScreenRect();
        EXPECT_GE(icon.min.x, counter.min.x - 0.5f) << row << " icon " << i;
        EXPECT_LE(icon.max.x, counter.max.x + 0.5f) << row << " icon " << i;
      }
    }
  }
};

struct Screen {
  const char* name;
  glm::ivec2 size;
};
constexpr Screen kScreens[] = {
    {"9:16 phone", {540, 960}}, {"3:4 tablet", {720, 960}}, {"16:9 desktop", {1280, 720}}, {"21:9 desktop", {1680, 720}}};

TEST_F(ArenaFramingTest, TheWholeArenaShowsClearOfTheInterfaceAtEveryShape) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    Play(s.size);
    const engine::Rect arena = OnScreen(Framing().FramedPoints());
    ExpectClearOfTheInterface(arena, s.size);
    // And it is not lost in the middle: it fills most of the free height or width.
    const glm::vec2 extent = arena.max - arena.min;
    EXPECT_TRUE(extent.x > 0.5f * s.size.x || extent.y > 0.55f * s.size.y) << extent.x << " x " << extent.y;
  }
}

TEST_F(ArenaFramingTest, FollowingTheFarmerShowsHimAndTheWholeArena) {
  for (const Screen& s : {kScreens[0], kScreens[2]}) {
    SCOPED_TRACE(s.name);
    Play(s.size);
    app->ActiveScene().Find("Screens/Pause Screen/Follow Farmer")->GetComponent<engine::UiToggle>()->IsOn(true);
    RunFor(3.0f);
    const engine::Rect arena = OnScreen(Framing().FramedPoints());
    ExpectClearOfTheInterface(arena, s.size);
    const glm::vec3 farmer = app->ActiveScene().Find("Decor/Farmer")->transform().Position();
    const engine::Rect him = OnScreen({farmer, farmer + glm::vec3(0, 1.6f, 0)});
    EXPECT_GE(him.min.y, 0);
    EXPECT_LE(him.max.y, s.size.y);
  }
}

bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
  return inner.min.x >= outer.min.x - 0.5f && inner.min.y >= outer.min.y - 0.5f && inner.max.x <= outer.max.x + 0.5f &&
         inner.max.y <= outer.max.y + 0.5f;
}

// The pause card and the end card leave the counters readable at every shape (on wide screens
// the counters are a column at the top left, which centred cards covered).
TEST_F(ArenaFramingTest, ThePauseAndEndCardsLeaveTheCountersUncoveredAtEveryShape) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    Play(s.size);
    const engine::Rect counter = ScreenRect("Screens/Counter");
    engine::Input::QueueTap(ScreenRect("Screens/Pause Button").Center());
    Step(2);
    ASSERT_TRUE(app->ActiveScene().Find("Screens/Pause Screen")->ActiveInHierarchy());
    EXPECT_FALSE(Overlap(ScreenRect("Screens/Pause Screen/Card"), counter)) << "the pause card";
    for (const char* part : {"Title", "Resume Button", "Restart Button", "Sound", "Follow Farmer", "Camera Moves", "Larger Text"})
      EXPECT_TRUE(Inside(ScreenRect(std::string("Screens/Pause Screen/") + part), ScreenRect("Screens/Pause Screen/Card")))
          << part;
    engine::Input::QueueTap(ScreenRect("Screens/Pause Screen/Resume Button").Center());
    Step(2);
    for (AnimalBody* killer : Killers()) Tap(*killer);
    RunFor(1.5f);
    ASSERT_TRUE(app->ActiveScene().Find("Screens/End Screen")->ActiveInHierarchy());
    EXPECT_FALSE(Overlap(ScreenRect("Screens/End Screen/Card"), counter)) << "the end card";
    EXPECT_TRUE(Inside(ScreenRect("Screens/End Screen/Next Button"), ScreenRect("Screens/End Screen/Card")));
  }
}

// The first start's help shares the screen with the start card at every shape (beside it on
// wide screens); later starts show the card alone, centred.
TEST_F(ArenaFramingTest, TheFirstStartsHelpSitsBesideTheStartCard) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    LoadLevel(0);
    app->ScreenSize(s.size);
    Step();
    const engine::Rect screen{{0, 0}, glm::vec2(s.size)};
    const engine::Rect card = ScreenRect("Screens/Start Screen/Card");
    const engine::Rect help = ScreenRect("Screens/Start Screen/First Hint");
    ASSERT_TRUE(app->ActiveScene().Find("Screens/Start Screen/First Hint")->ActiveInHierarchy());
    EXPECT_TRUE(Inside(card, screen));
    EXPECT_TRUE(Inside(help, screen));
    EXPECT_FALSE(Overlap(card, help));
    for (const char* part : {"Title", "Hint", "Level", "Play Button"})
      EXPECT_TRUE(Inside(ScreenRect(std::string("Screens/Start Screen/") + part), card)) << part;
    for (const char* line : {"Killer Line", "Normal Line", "Wrong Line"})
      EXPECT_TRUE(Inside(ScreenRect(std::string("Screens/Start Screen/First Hint/") + line), help)) << line;

    engine::Prefs::SetInt("hintSeen", 1);
    LoadLevel(0);
    app->ScreenSize(s.size);
    Step();
    const engine::Rect alone = ScreenRect("Screens/Start Screen/Card");
    EXPECT_NEAR(alone.Center().x, s.size.x * 0.5f, 1.0f);
    EXPECT_TRUE(Inside(ScreenRect("Screens/Start Screen/Play Button"), alone));
    engine::Prefs::SetInt("hintSeen", 0);
  }
}

// A frame whose inputs are the last frame's keeps its placement: a window turned from portrait
// to landscape in play must still be framed anew.
TEST_F(ArenaFramingTest, TurningTheScreenInPlayFramesTheArenaAnew) {
  Play(kScreens[0].size);
  const glm::ivec2 turned = kScreens[2].size;
  app->ScreenSize(turned);
  RunFor(2.0f);
  ExpectClearOfTheInterface(OnScreen(Framing().FramedPoints()), turned);
}

TEST_F(ArenaFramingTest, FitPutsEveryPointInsideTheFreeRectWithTheTargetAtItsCentre) {
  // A square of points seen from above and behind, into the upper-right quarter of the screen.
  const std::vector<glm::vec3> points = {{-2, 0, -2}, {2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {0, 1, 0}};
  const engine::Rect free{{0, 0}, {1, 1}};
  const glm::vec3 target(0);
  auto fit = ArenaFraming::Fit(points, target, glm::normalize(glm::vec3(0, 1, -1)), 50, 0.5625f, free);
  ASSERT_TRUE(fit);
  const glm::vec3 eye = target + fit->offset;
  const glm::mat4 view = glm::lookAtLH(eye, target + fit->aim, glm::vec3(0, 1, 0));
  const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(50.0f), 0.5625f, 0.1f, 500.0f);
  auto ndc = [&](const glm::vec3& p) {
    const glm::vec4 c = projection * view * glm::vec4(p, 1);
    return glm::vec2(c) / c.w;
  };
  bool touches = false;
  for (const glm::vec3& p : points) {
    const glm::vec2 n = ndc(p);
    EXPECT_GE(n.x, -1e-3f);
    EXPECT_LE(n.x, 1 + 1e-3f);
    EXPECT_GE(n.y, -1e-3f);
    EXPECT_LE(n.y, 1 + 1e-3f);
    touches = touches || std::abs(n.x) < 1e-2f || std::abs(n.x - 1) < 1e-2f || std::abs(n.y) < 1e-2f ||
              std::abs(n.y - 1) < 1e-2f;
  }
  EXPECT_TRUE(touches) << "as near as it can be: some point sits on the free rect's edge";
  const glm::vec2 centre = ndc(target);
  EXPECT_NEAR(centre.x, 0.5f, 1e-3f);
  EXPECT_NEAR(centre.y, 0.5f, 1e-3f);
  EXPECT_FALSE(ArenaFraming::Fit(points, target, glm::vec3(0, 1, -1), 50, 1, engine::Rect{{0, 0}, {0, 1}}));
}

}  // namespace
}  // namespace herd::test
