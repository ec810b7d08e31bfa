/*
 * Checks that a transform's local position shifts an interface element on top of its anchored
 * layout, in canvas units, and carries its children and their tap area along. The fixture centres
 * a button in a panel that is itself centred, so expected rects are the layout plus the offset,
 * halved for the screen.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiRect.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;

/// A 400x400 screen showing an 800x800 canvas at half size.
class UiTransformOffsetTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    app->ScreenSize({400, 400});
    GameObject& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<engine::UiCanvas>().referenceResolution = {800, 800};
    GameObject& p = GameObject::Create("Panel", &canvas.transform());
    panel = &p.AddComponent<engine::UiRect>();
    panel->size = {400, 200};  // centred: canvas x 200..600, y 300..500
    GameObject& b = GameObject::Create("Button", &p.transform());
    button = &b.AddComponent<engine::UiRect>();
    button->size = {100, 100};  // centred in the panel: canvas 350..450
    b.AddComponent<engine::UiButton>().OnClick.AddListener([this] { ++clicks; });
  }
  engine::UiRect* panel = nullptr;
  engine::UiRect* button = nullptr;
  int clicks = 0;
};

TEST_F(UiTransformOffsetTest, TheLocalPositionMovesTheElementItsChildrenAndWhereTapsLand) {
  panel->transform().LocalPosition({-100, 40, 7});  // z plays no part
  EXPECT_EQ(panel->CanvasRect(), (engine::Rect{{100, 340}, {500, 540}}));
  EXPECT_EQ(button->CanvasRect(), (engine::Rect{{250, 390}, {350, 490}}));
  EXPECT_EQ(button->ScreenRect(), (engine::Rect{{125, 195}, {175, 245}}));

  // Taps are in screen pixels: (200, 200) is canvas (400, 400), the button's old centre, and (150,
  // 220) is canvas (300, 440), its new one.
  engine::Input::QueueTap({200, 200});  // where the button was
  Step(2);
  EXPECT_EQ(clicks, 0);
  engine::Input::QueueTap({150, 220});
  Step(2);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTransformOffsetTest, AMoveTweenSlidesAPanelIn) {
  panel->transform().LocalPosition({0, 1000, 0});  // above the canvas
  engine::Tweens::LocalMove(panel->transform(), {0, 0, 0}, 0.5f);
  // Half a second is 30 frames; one more allows for rounding. The exact comparison requires the
  // tween to end precisely on its target.
  Step(31);
  EXPECT_EQ(panel->CanvasRect(), (engine::Rect{{200, 300}, {600, 500}}));
}

}  // namespace
