/*
 * Builds small canvases in a running application and checks where their elements land, what a
 * pointer reaches and when listeners are called. A test makes a canvas for a given screen size,
 * hangs rects from it, steps frames where a layout component or queued input needs them, and
 * compares rects in canvas units or screen pixels with y growing upwards. Tests that run a table
 * on a new application per case must fetch their objects again after the restart. Where the moment
 * within a frame matters, a hook on the render stage reads the rect as it is when that frame is
 * drawn.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/Input.h"
#include "engine/Transform.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiRow.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiToggle.h"
#include "engine/ui/UiWideLayout.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;
using engine::Input;
using engine::Rect;
using engine::UiButton;
using engine::UiCanvas;
using engine::UiImage;
using engine::UiRect;
using engine::UiToggle;

class UiTest : public herd::test::AppTest {
 public:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
  /// A new application with one 1080x1920 canvas, for each case of a table.
  UiCanvas& RestartWithCanvas() {
    // The old application is let go before the next one starts, so nothing made by an earlier
    // case, such as a second canvas, can affect this one. References taken before the call must
    // not be used after it.
    app.reset();
    StartApp();
    return MakeCanvas({1080, 1920});
  }
  UiCanvas& MakeCanvas(glm::ivec2 screen, float match = 0.5f) {
    // The screen size belongs to the application and not to the canvas, so a later call also
    // changes it for canvases made earlier.
    app->ScreenSize(screen);
    GameObject& go = GameObject::Create("Canvas");
    auto& canvas = go.AddComponent<UiCanvas>();
    canvas.matchWidthOrHeight = match;
    return canvas;
  }
  UiRect& MakeRect(const std::string& name, engine::Transform& parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                   glm::vec2 pivot, glm::vec2 size, glm::vec2 position) {
    GameObject& go = GameObject::Create(name, &parent);
    auto& r = go.AddComponent<UiRect>();
    // Anchors are fractions of the parent's rect, and `size` is added to the span between them.
    // With anchors 0 to 1 on a 1080-wide parent, a size of -40 gives a width of 1040; with equal
    // anchors the span is zero and `size` is the whole width. `position` moves the pivot from its
    // anchor point.
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.size = size;
    r.anchoredPosition = position;
    return r;
  }
  // With anchors and pivot all at one half, `position` is the offset of the rect's centre from the
  // parent's centre.
  UiRect& MakeCentered(const std::string& name, engine::Transform& parent, glm::vec2 size, glm::vec2 position = {0, 0}) {
    return MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
  }
};

// Corners are compared with a tolerance, because they come out of float products of anchors, sizes
// and the canvas scale.
void ExpectRect(const Rect& actual, glm::vec2 min, glm::vec2 max) {
  EXPECT_NEAR(actual.min.x, min.x, 1e-3f);
  EXPECT_NEAR(actual.min.y, min.y, 1e-3f);
  EXPECT_NEAR(actual.max.x, max.x, 1e-3f);
  EXPECT_NEAR(actual.max.y, max.y, 1e-3f);
}

TEST_F(UiTest, CanvasScaleFollowsWidthHeightOrTheirBlend) {
  // Reference 1080x1920 on a 1080x1080 screen: width ratio 1, height ratio 0.5625.
  struct Case {
    float match, scale;
  };
  // The blend is geometric: halfway between 1 and 0.5625 is the square root of their product,
  // 0.75, where a plain average would give 0.78125. The canvas is then 1080 / 0.75 = 1440 units
  // wide.
  for (const Case c : {Case{0, 1}, Case{1, 0.5625f}, Case{0.5f, 0.75f}}) {
    SCOPED_TRACE(c.match);
    UiCanvas& canvas = MakeCanvas({1080, 1080}, c.match);
    EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-5f);
    EXPECT_NEAR(canvas.Size().x, 1080 / c.scale, 1e-2f);
  }
}

TEST_F(UiTest, ScreenRectsGoThroughAnchorsParentsAndTheCanvasScale) {
  // A 540x960 screen shows the 1080x1920 canvas at half size, whatever the match.
  UiCanvas& canvas = MakeCanvas({540, 960});
  engine::Transform& root = canvas.transform();
  struct Case {
    const char* what;
    glm::vec2 anchorMin, anchorMax, pivot, size, position;
    glm::vec2 screenMin, screenMax;
  };
  // Expected values are the canvas rect halved. For the top-right corner the anchor point is
  // (1080, 1920) and the offset puts the pivot at (1070, 1910); 100x50 down and left from there
  // starts at (970, 1860), which is (485, 930) on the screen.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {245, 455}, {295, 505}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {200, 100}, {10, 20}, {5, 10}, {105, 60}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40}, {0, 0}, {10, 10}, {530, 950}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10}, {485, 930}, {535, 955}},
      {"top band", {0, 0.75f}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 720}, {540, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiRect& r = MakeRect(c.what, root, c.anchorMin, c.anchorMax, c.pivot, c.size, c.position);
    ExpectRect(r.ScreenRect(), c.screenMin, c.screenMax);
  }
  // Through a parent: the top half, then a 100x100 square at its centre, 40 up.
  UiRect& half = MakeRect("half", root, {0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  UiRect& square = MakeCentered("square", half.transform(), {100, 100}, {0, 40});
  // The half covers y 960 to 1920, so its centre is (540, 1440). Moved 40 up, the square's centre
  // is (540, 1480), with 50 units to each side.
  ExpectRect(square.CanvasRect(), {490, 1430}, {590, 1530});
  ExpectRect(square.ScreenRect(), {245, 715}, {295, 765});
  // The screen changes: the canvas scale follows at once.
  app->ScreenSize({1080, 1920});
  // No frame is stepped in between, so the rect has to be worked out from the current screen size
  // when asked for. At scale 1 the screen rect equals the canvas rect.
  ExpectRect(square.ScreenRect(), {490, 1430}, {590, 1530});
}

TEST_F(UiTest, CanvasElementsKeepOutOfTheSafeInsetsButBackdropsCoverTheScreen) {
  // A 540x960 phone screen (the canvas at half size) with a 44 px notch band at the top and a
  // 20 px home indicator band at the bottom, in screen pixels.
  UiCanvas& canvas = MakeCanvas({540, 960});
  engine::Transform& root = canvas.transform();
  // The insets are given as left, top, right, bottom. Here they leave y 20 to 916 for ordinary
  // elements, while the scale stays at one half.
  app->SafeInsets({0, 44, 0, 20});
  struct Case {
    const char* what;
    glm::vec2 anchorMin, anchorMax, pivot, size;
    glm::vec2 screenMin, screenMax;
  };
  // The top band hangs from y 916 and its 260 units are 130 px, so it starts at 786. The safe
  // area's centre is (20 + 916) / 2 = 468, which gives 443 to 493 for the 100-unit square. The
  // backdrop is told apart by its anchors and zero size, which span the whole canvas.
  const Case cases[] = {
      {"a top band moves below the notch", {0, 1}, {1, 1}, {0.5f, 1}, {0, 260}, {0, 786}, {540, 916}},
      {"a bottom-left panel sits above the indicator", {0, 0}, {0, 0}, {0, 0}, {640, 250}, {0, 20}, {320, 145}},
      {"a backdrop over the whole canvas still covers the screen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {540, 960}},
      {"the centre is the safe area's", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {245, 443}, {295, 493}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiRect& r = MakeRect(c.what, root, c.anchorMin, c.anchorMax, c.pivot, c.size, {0, 0});
    ExpectRect(r.ScreenRect(), c.screenMin, c.screenMax);
  }
  // Insets on the sides (a phone turned to landscape) narrow the canvas the other way; a child of
  // an element goes with its parent.
  app->ScreenSize({960, 540});
  app->SafeInsets({44, 0, 30, 0});
  UiRect& band = MakeRect("band", root, {0, 1}, {1, 1}, {0.5f, 1}, {0, 100}, {0, 0});
  // The scale is the blend of 960/1080 and 540/1920, whose product is 0.25, so it comes to 0.5 and
  // the band is 50 px high. Across, the band runs from the left inset at 44 to 960 - 30 = 930.
  const float scale = canvas.ScaleFactor();
  ExpectRect(band.ScreenRect(), {44, 540 - 100 * scale}, {930, 540});
  UiRect& icon = MakeRect("icon", band.transform(), {0, 0}, {0, 0}, {0, 0}, {10, 10}, {0, 0});
  // The icon starts at the band's own corner: the inset has already moved the band and must not be
  // added a second time for its child.
  ExpectRect(icon.ScreenRect(), {44, 540 - 100 * scale}, {44 + 10 * scale, 540 - 90 * scale});
}

// Puts one button in the middle of a canvas at scale 1, so that canvas units and screen pixels are
// the same numbers in the tests below. The members are public because the case tables hold lambdas
// that reach them through a reference to the fixture.
class UiPointerTest : public UiTest {
 public:
  void SetUp() override {
    UiTest::SetUp();
    UiCanvas& canvas = MakeCanvas({1080, 1920});
    UiRect& r = MakeCentered("Play", canvas.transform(), {200, 100});  // (440,910)-(640,1010)
    button = &r.gameObject().AddComponent<UiButton>();
    // The listener holds the fixture, not the button, so `clicks` goes on counting for whichever
    // button the latest SetUp made.
    button->OnClick.AddListener([this] { ++clicks; });
    canvasObject = &canvas.gameObject();
  }
  void Tap(glm::vec2 at) {
    Input::QueueTap(at);
    // A click is raised on the release, so the frames for both the press and the release must have
    // run before the caller reads `clicks`.
    Step(2);
  }
  UiButton* button = nullptr;
  GameObject* canvasObject = nullptr;
  int clicks = 0;
};

TEST_F(UiPointerTest, TapOnAButtonClicksItAndIsKeptFromTheScene) {
  Input::QueuePointerDown({540, 960});
  Step();
  EXPECT_TRUE(Input::PointerPressed());
  EXPECT_TRUE(Input::PointerOverUi());
  EXPECT_EQ(clicks, 0);  // a click waits for the release
  Input::QueuePointerUp({540, 960});
  Step();
  EXPECT_EQ(clicks, 1);

  // This point is inside the canvas but on no element. A bare canvas does not take the pointer, so
  // the tap is left to the scene.
  Tap({100, 100});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(Input::PointerOverUi());
}

TEST_F(UiPointerTest, PressAndReleaseMustBothLandOnTheButton) {
  struct Case {
    const char* what;
    glm::vec2 down, up;
    int clicks;
  };
  // The button covers (440, 910) to (640, 1010), and the second case uses exactly those two
  // corners: the lower and the upper bounds both belong to the rect.
  const Case cases[] = {
      {"both on it", {450, 920}, {630, 1000}, 1},
      {"edges count", {440, 910}, {640, 1010}, 1},
      {"released outside", {540, 960}, {700, 960}, 0},
      {"pressed outside", {700, 960}, {540, 960}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One button serves all the cases, so the count starts from zero each time.
    clicks = 0;
    Input::QueuePointerDown(c.down);
    // The break puts the release into the frame after the press, which is why two frames are
    // stepped.
    Input::QueueFrameBreak();
    Input::QueuePointerUp(c.up);
    Step(2);
    EXPECT_EQ(clicks, c.clicks);
  }
}

TEST_F(UiPointerTest, WhatCoversOrDisablesTheButtonDecidesTheClick) {
  struct Case {
    const char* what;
    std::function<void(UiPointerTest&)> arrange;
    int clicks;
    bool overUi;
  };
  // Two answers are checked per case, as they can differ: an element may keep the pointer from the
  // scene without a click being raised. A button that is not interactable does so, while one that
  // is disabled or hidden leaves the point free. The "Glass" image leaves `catchesPointer` at its
  // default, which lets the pointer through.
  const Case cases[] = {
      {"not interactable: keeps the tap, no click", [](UiPointerTest& t) { t.button->interactable = false; }, 0, true},
      {"disabled button: nothing there", [](UiPointerTest& t) { t.button->Enabled(false); }, 0, false},
      {"hidden button", [](UiPointerTest& t) { t.button->gameObject().SetActive(false); }, 0, false},
      {"a catching image drawn above",
       [](UiPointerTest& t) {
         UiRect& cover = t.MakeCentered("Cover", t.canvasObject->transform(), {1080, 1920});
         cover.gameObject().AddComponent<UiImage>().catchesPointer = true;
       },
       0, true},
      {"an image above that lets the pointer through",
       [](UiPointerTest& t) { t.MakeCentered("Glass", t.canvasObject->transform(), {1080, 1920}).gameObject().AddComponent<UiImage>(); },
       1, true},
      {"the button's own label image: the click goes to the button",
       [](UiPointerTest& t) {
         // The label is a child of the button and is hit first, as it lies above it. The press
         // still counts for the button, because the hit element's parents are considered too.
         UiRect& label = t.MakeCentered("Label", t.button->transform(), {50, 50});
         label.gameObject().AddComponent<UiImage>().catchesPointer = true;
       },
       1, true},
      {"a canvas of lower order drawn below", [](UiPointerTest& t) {
         // The low canvas is made later than the button's, so going by creation order would put
         // its image on top; the sort orders 5 and 1 must decide instead.
         t.canvasObject->GetComponent<UiCanvas>()->sortOrder = 5;
         GameObject& low = GameObject::Create("Low");
         low.AddComponent<UiCanvas>().sortOrder = 1;
         t.MakeCentered("Under", low.transform(), {1080, 1920}).gameObject().AddComponent<UiImage>().catchesPointer = true;
       },
       1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.reset();
    clicks = 0;
    // SetUp runs again by hand to build a new application and button. It also replaces `button`
    // and `canvasObject`, which would otherwise still point at objects of the application just
    // dropped, so `arrange` may only run after it.
    SetUp();
    c.arrange(*this);
    Input::QueuePointerDown({540, 960});
    Step();
    // This is read while the pointer is still down, before the release is queued.
    EXPECT_EQ(Input::PointerOverUi(), c.overUi);
    Input::QueuePointerUp({540, 960});
    Step();
    EXPECT_EQ(clicks, c.clicks);
  }
}

TEST_F(UiPointerTest, ScriptedTapFlipsAToggle) {
  // The toggle's centre is 500 above the canvas centre, at (540, 1460). It covers y 1410 to 1510,
  // clear of the button that ends at 1010, so `clicks` must stay zero.
  UiToggle& toggle = MakeCentered("Sound", canvasObject->transform(), {100, 100}, {0, 500}).gameObject().AddComponent<UiToggle>();
  std::vector<bool> seen;
  toggle.OnValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  Tap({540, 1460});
  Tap({540, 1460});
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, ToggleNotifiesChangesOnlyAndNotWhenToldNotTo) {
  UiCanvas& canvas = MakeCanvas({1080, 1920});
  GameObject& go = GameObject::Create("Toggle", &canvas.transform());
  GameObject& mark = GameObject::Create("Mark", &go.transform());
  UiImage& checkmark = mark.AddComponent<UiImage>();
  auto& toggle = go.AddComponent<UiToggle>();
  toggle.checkmark = &checkmark;
  std::vector<bool> seen;
  toggle.OnValueChanged.AddListener([&](bool on) {
    seen.push_back(on);
    // This holds only if the toggle stores its new state before it calls its listeners; otherwise
    // the write would look like a change and raise again without end.
    toggle.IsOn(on);  // a listener that writes the state back does not raise again
  });

  // The silent setter skips the listeners but must still show the checkmark.
  toggle.SetIsOnWithoutNotify(true);
  EXPECT_TRUE(toggle.IsOn());
  EXPECT_TRUE(checkmark.Enabled());
  EXPECT_TRUE(seen.empty());
  toggle.IsOn(true);  // no change
  EXPECT_TRUE(seen.empty());
  toggle.IsOn(false);
  EXPECT_FALSE(checkmark.Enabled());
  // Click returns whether it was accepted. This one turns the toggle on again and is the second
  // entry in `seen`; the refused one below changes nothing and raises nothing.
  ASSERT_TRUE(toggle.Click());
  toggle.interactable = false;
  EXPECT_FALSE(toggle.Click());
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_TRUE(toggle.IsOn());
}

TEST_F(UiTest, RowLaysItsActiveChildrenOutSideBySide) {
  // A 500-wide row at the centre of a 1080x1920 canvas: its left edge at x 290, its middle at y 960.
  // Three 64-wide icons 8 apart make a 208-wide line.
  struct Case {
    engine::UiRowAlign alignment;
    float firstCentre;  // from the row's left edge
  };
  // From the row's left edge, Left starts after the padding of 10, Center at (500 - 208) / 2 = 146
  // and Right at 500 - 10 - 208 = 282. Half an icon, 32, is added to get the first centre.
  for (const Case c : {Case{engine::UiRowAlign::Left, 10 + 32}, Case{engine::UiRowAlign::Center, 146 + 32},
                       Case{engine::UiRowAlign::Right, 500 - 10 - 208 + 32}}) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    UiCanvas& canvas = RestartWithCanvas();
    UiRect& rowRect = MakeCentered("Row", canvas.transform(), {500, 100});
    auto& row = rowRect.gameObject().AddComponent<engine::UiRow>();
    row.childSize = {64, 64};
    row.spacing = 8;
    row.padding = 10;
    row.alignment = c.alignment;
    std::vector<UiRect*> icons;
    // The icons start with a wrong size and far from their places, so the check passes only if the
    // row sets both.
    for (int i = 0; i < 4; ++i) icons.push_back(&MakeCentered("Icon" + std::to_string(i), rowRect.transform(), {10, 10}, {300, 300}));
    icons[1]->gameObject().SetActive(false);  // takes no place
    Step();
    const UiRect* placed[] = {icons[0], icons[2], icons[3]};
    for (int i = 0; i < 3; ++i) {
      // Centres are 64 + 8 = 72 apart, and the hidden icon leaves no gap. For Left they are at x
      // 332, 404 and 476.
      const float centre = 290 + c.firstCentre + i * 72.0f;
      ExpectRect(placed[i]->CanvasRect(), {centre - 32, 928}, {centre + 32, 992});
    }
  }
}

// The wide place holds on screens wider than `aspect` and, with `whileShown`, only while that
// panel is shown: a panel hidden by a frame's updates has the rect back in its narrow place
// when that frame is drawn.
TEST_F(UiTest, AWidePlaceHoldsOnWideScreensWhileItsPanelIsShown) {
  struct Case {
    const char* name;
    glm::ivec2 screen;
    bool withPanel, panelShown, wide;
  };
  // The two screens have aspects of about 0.56 and 1.78, one on each side of the layout's default
  // limit. In the cases without a panel the panel object exists and is hidden, but as `whileShown`
  // is not set it must make no difference.
  const Case cases[] = {
      {"tall screen", {540, 960}, false, false, false},
      {"wide screen", {1280, 720}, false, false, true},
      {"wide screen, panel shown", {1280, 720}, true, true, true},
      {"wide screen, panel hidden", {1280, 720}, true, false, false},
      {"tall screen, panel shown", {540, 960}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.reset();
    StartApp();
    UiCanvas& canvas = MakeCanvas(c.screen);
    UiRect& card = MakeRect("Card", canvas.transform(), {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20});
    UiRect& panel = MakeRect("Panel", canvas.transform(), {0, 0}, {0, 0}, {0, 0}, {10, 10}, {0, 0});
    auto& wide = card.gameObject().AddComponent<engine::UiWideLayout>();
    // All anchors and pivots sit at the bottom-left corner, so a canvas rect is just position plus
    // size, whatever the canvas measures: (400, 30) to (700, 90) for the wide place, (10, 20) to
    // (110, 70) for the narrow one.
    wide.anchorMin = wide.anchorMax = wide.pivot = {0, 0};
    wide.size = {300, 60};
    wide.anchoredPosition = {400, 30};
    if (c.withPanel) wide.whileShown = engine::Ref<GameObject>(panel.gameObject());
    panel.gameObject().SetActive(c.panelShown);
    Step();
    if (c.wide) ExpectRect(card.CanvasRect(), {400, 30}, {700, 90});
    else ExpectRect(card.CanvasRect(), {10, 20}, {110, 70});
  }

  // Hidden by a component's frame, after the layout's own frame put the wide place.
  app.reset();
  StartApp();
  UiCanvas& canvas = MakeCanvas({1280, 720});
  UiRect& card = MakeRect("Card", canvas.transform(), {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20});
  UiRect& panel = MakeRect("Panel", canvas.transform(), {0, 0}, {0, 0}, {0, 0}, {10, 10}, {0, 0});
  auto& wide = card.gameObject().AddComponent<engine::UiWideLayout>();
  wide.anchorMin = wide.anchorMax = wide.pivot = {0, 0};
  wide.size = {300, 60};
  wide.anchoredPosition = {400, 30};
  wide.whileShown = engine::Ref<GameObject>(panel.gameObject());
  struct Hider : engine::Component {
    GameObject* panel = nullptr;
    bool now = false;
    void OnFrame() override {
      if (now) panel->SetActive(false);
    }
  };
  auto& hider = GameObject::Create("Hider").AddComponent<Hider>();
  hider.panel = &panel.gameObject();
  // The first frame leaves the panel shown, so the wide place is known to be in force before the
  // hider acts.
  Step();
  ExpectRect(card.CanvasRect(), {400, 30}, {700, 90});
  hider.now = true;
  std::optional<Rect> drawn;
  // The rect is taken at the render stage, since a look after the step could not tell whether it
  // was already right when drawn. The optional stays empty if the hook never runs. The hook refers
  // to locals, so it is removed before they go.
  const int hook = app->AddStageHook(engine::FrameStage::Render, [&] { drawn = card.CanvasRect(); });
  Step();
  app->RemoveStageHook(hook);
  ASSERT_TRUE(drawn.has_value());
  ExpectRect(*drawn, {10, 20}, {110, 70});
}

// A rect keeps what its anchors refer to between asks; after each change of the tree above it
// it must be where a rect made afresh in its place is. "Icon" hangs from "Holder", a plain
// object under the 400x400 panel "A"; "B" is a second panel elsewhere, with a canvas "Inner"
// under it.
struct Tree {
  GameObject* holder;
  GameObject* b;
  GameObject* inner;
};
struct TreeChange {
  const char* name;
  // Arranges the tree as the case needs it. Most cases have nothing to do here.
  void (*before)(Tree& tree);  // then the icon's rect is asked for, and kept
  void (*change)(Tree& tree);
};
// Each change reaches the icon from above, without touching its own rect. The last case first
// moves the holder under "Inner" and then destroys just the canvas component, so the object stays
// in the tree and the icon has to find the next canvas up.
const TreeChange kTreeChanges[] = {
    {"the holder moved to another panel", [](Tree&) {},
     [](Tree& t) { t.holder->transform().SetParent(&t.b->transform(), false); }},
    {"the holder made an element", [](Tree&) {},
     [](Tree& t) {
       auto& r = t.holder->AddComponent<UiRect>();
       r.size = {100, 100};
       r.anchoredPosition = {50, 0};
     }},
    {"the holder made a canvas", [](Tree&) {}, [](Tree& t) { t.holder->AddComponent<UiCanvas>(); }},
    {"the canvas above destroyed", [](Tree& t) { t.holder->transform().SetParent(&t.inner->transform(), false); },
     [](Tree& t) { engine::DestroyNow(*t.inner->GetComponent<UiCanvas>()); }},
};

TEST_F(UiTest, ARectFollowsEveryChangeOfTheTreeAboveIt) {
  for (const TreeChange& c : kTreeChanges) {
    SCOPED_TRACE(c.name);
    UiCanvas& canvas = RestartWithCanvas();
    UiRect& a = MakeCentered("A", canvas.transform(), {400, 400});
    UiRect& b = MakeCentered("B", canvas.transform(), {200, 200}, {300, -500});
    GameObject& inner = GameObject::Create("Inner", &b.transform());
    inner.AddComponent<UiCanvas>().matchWidthOrHeight = 0;
    Tree tree{&GameObject::Create("Holder", &a.transform()), &b.gameObject(), &inner};
    // The holder's transform is looked up at each call, so "Fresh" is made with the same values as
    // "Icon" but under the tree as it stands after the change.
    auto make = [&](const std::string& name) -> UiRect& {
      return MakeRect(name, tree.holder->transform(), {0, 0}, {0, 0}, {0, 0}, {10, 10}, {5, 5});
    };
    UiRect& icon = make("Icon");
    c.before(tree);
    // The result is not needed. Asking makes the icon keep what its anchors refer to, and without
    // that there would be nothing out of date for the change to expose.
    icon.ScreenRect();
    c.change(tree);
    const UiRect& fresh = make("Fresh");
    ExpectRect(icon.CanvasRect(), fresh.CanvasRect().min, fresh.CanvasRect().max);
    ExpectRect(icon.ScreenRect(), fresh.ScreenRect().min, fresh.ScreenRect().max);
    EXPECT_EQ(icon.Canvas(), fresh.Canvas());
  }
}

// A row keeps its children's rects between frames; each change of its children must show in
// the next layout. Icons "A" "B" "C" and a plain child "D" (no rect) under a left-aligned row.
struct RowChange {
  const char* name;
  void (*change)(engine::Transform& row, engine::Transform& elsewhere);
  std::vector<std::string> laidOut;  // left to right
};
// The children have the indices A 0, B 1, C 2 and D 3. Moving index 2 to the front therefore gives
// C, A, B. D takes no place until it has a rect, and then comes fourth, from x 150 to 200.
const RowChange kRowChanges[] = {
    {"an icon destroyed", [](engine::Transform& row, engine::Transform&) { engine::DestroyNow(row.GetChild(1).gameObject()); },
     {"A", "C"}},
    {"an icon moved away", [](engine::Transform& row, engine::Transform& elsewhere) { row.GetChild(0).SetParent(&elsewhere); },
     {"B", "C"}},
    {"icons reordered", [](engine::Transform& row, engine::Transform&) { row.GetChild(2).SiblingIndex(0); }, {"C", "A", "B"}},
    {"a plain child given a rect",
     [](engine::Transform& row, engine::Transform&) { row.GetChild(3).gameObject().AddComponent<UiRect>(); },
     {"A", "B", "C", "D"}},
    {"an icon hidden", [](engine::Transform& row, engine::Transform&) { row.GetChild(0).gameObject().SetActive(false); },
     {"B", "C"}},
};

TEST_F(UiTest, RowFollowsEveryChangeOfItsChildren) {
  for (const RowChange& c : kRowChanges) {
    SCOPED_TRACE(c.name);
    UiCanvas& canvas = RestartWithCanvas();
    UiRect& rowRect = MakeRect("Row", canvas.transform(), {0, 0}, {0, 0}, {0, 0}, {400, 50}, {0, 0});
    auto& row = rowRect.gameObject().AddComponent<engine::UiRow>();
    row.alignment = engine::UiRowAlign::Left;
    row.childSize = {50, 50};
    row.spacing = 0;
    for (const char* name : {"A", "B", "C"}) MakeCentered(name, rowRect.transform(), {10, 10});
    GameObject::Create("D", &rowRect.transform());
    UiRect& elsewhere = MakeCentered("Elsewhere", canvas.transform(), {10, 10});
    // Lets the row lay out and keep its first set of children, so that the second step has to
    // notice the change.
    Step();
    c.change(rowRect.transform(), elsewhere.transform());
    Step();
    for (size_t i = 0; i < c.laidOut.size(); ++i) {
      SCOPED_TRACE(c.laidOut[i]);
      // Icons are found by name, as their indices may have moved. The place in `laidOut` then
      // gives the expected left edge, 50 per icon.
      const engine::Transform* icon = rowRect.transform().Find(c.laidOut[i]);
      ASSERT_NE(icon, nullptr);
      const float left = 50.0f * static_cast<float>(i);
      ExpectRect(icon->gameObject().GetComponent<UiRect>()->CanvasRect(), {left, 0}, {left + 50, 50});
    }
  }
}

TEST_F(UiTest, RowTakesNewChildrenInTheSameFrame) {
  UiCanvas& canvas = MakeCanvas({1080, 1920});
  UiRect& rowRect = MakeRect("Row", canvas.transform(), {0, 0}, {0, 0}, {0, 0}, {400, 50}, {0, 0});
  auto& row = rowRect.gameObject().AddComponent<engine::UiRow>();
  row.alignment = engine::UiRowAlign::Left;
  row.childSize = {50, 50};
  row.spacing = 0;
  // The row is laid out once while empty, so the icon made later is a change to a set it already
  // knows.
  Step();
  // Made during a frame's updates, laid out before that frame is drawn.
  struct Maker : engine::Component {
    engine::Transform* row = nullptr;
    UiRect* made = nullptr;
    void OnFrame() override {
      // The icon is made once, however many frames run. Its size is left alone, as the row has to
      // set it to 50x50.
      if (!made) made = &GameObject::Create("Icon", row).AddComponent<UiRect>();
    }
  };
  auto& maker = GameObject::Create("Maker").AddComponent<Maker>();
  maker.row = &rowRect.transform();
  int hook = app->AddStageHook(engine::FrameStage::Render, [&] {
    // The hook checks nothing if no icon was made, so the assertion on `made` after the step is
    // what keeps the test from passing empty.
    if (maker.made) ExpectRect(maker.made->CanvasRect(), {0, 0}, {50, 50});
  });
  Step();
  ASSERT_NE(maker.made, nullptr);
  app->RemoveStageHook(hook);
}

}  // namespace
