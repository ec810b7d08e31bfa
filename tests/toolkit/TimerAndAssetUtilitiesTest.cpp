/*
 * Tests toolkit helpers that rely on the engine's clock, pointer input, files, clipboard and asset
 * packages. The timer tests replace the delay clock with a manual one after the app has started,
 * then advance it and run a frame, because due delays are delivered at the start of a frame. The
 * other tests write their files into the content folder of the test and compare results, returned
 * errors and captured log lines. Gem and Coin are the record types that the asset tests load and
 * filter.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "engine/Clipboard.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Task.h"
#include "engine/Transform.h"
#include "engine/image/Image.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "support/AppFixture.h"
#include "toolkit/Common.h"
#include "toolkit/CommonPelmor.h"
#include "toolkit/PelmorExtensions.h"
#include "toolkit/PelmorStringExtensions.h"

/// A settings record for asset packages.
namespace herd::test {
struct Gem {
  int value = 0;
  static void Describe(engine::FieldList<Gem>& f) { f.Field("value", &Gem::value); }
};
// Has the same shape as Gem, so only the type name can tell the two apart when a package is
// filtered.
struct Coin {
  int value = 0;
  static void Describe(engine::FieldList<Coin>& f) { f.Field("value", &Coin::value); }
};
}  // namespace herd::test

namespace {

using engine::GameObject;
using engine::TaskStatus;
using Helper::Common;
using Pelmor::PelmorExtensions;
using namespace std::chrono_literals;

class RepeatingTimerTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
    auto manual = std::make_unique<engine::ManualClock>();
    // The raw pointer is taken before ownership moves to Delays. It stays usable only as long as
    // Delays keeps this clock.
    clock = manual.get();
    engine::Delays::UseClock(std::move(manual));
  }
  /// Moves the clock, then runs one frame, whose start delivers what fell due.
  void Pass(std::chrono::milliseconds by) {
    clock->Advance(by);
    Step();
  }

  engine::ManualClock* clock = nullptr;
  std::stop_source source;
  int calls = 0;
};

TEST_F(RepeatingTimerTest, CallsEveryIntervalUntilCancelled) {
  engine::Task task = PelmorExtensions::Callback(source, 0.5f, [&] { ++calls; });
  EXPECT_EQ(task.Status(), TaskStatus::Running);
  EXPECT_EQ(clock->Pending(), 1u);  // the first wait began inside the call
  // One millisecond short of the 0.5 s interval, so there is no call yet; the next millisecond
  // completes it.
  Pass(499ms);
  EXPECT_EQ(calls, 0);
  Pass(1ms);
  EXPECT_EQ(calls, 1);
  // Each call is followed by a new full wait, so two more intervals bring the count from 1 to 3.
  Pass(500ms);
  Pass(500ms);
  EXPECT_EQ(calls, 3);
  // Cancelled during a wait: the task ends cancelled at the next frame, without another call.
  Pass(200ms);
  source.request_stop();
  Step();
  EXPECT_EQ(task.Status(), TaskStatus::Cancelled);
  // Long enough for two more intervals, so a loop that was still alive would raise the count.
  Pass(1000ms);
  EXPECT_EQ(calls, 3);
}

TEST_F(RepeatingTimerTest, StopsBeforeTheCallThroughTheCallbackAndOnFaults) {
  source.request_stop();
  // A source stopped beforehand ends the task as Done without starting a wait. A stop that arrives
  // during a wait ends it as Cancelled instead, as the test above shows.
  engine::Task already = PelmorExtensions::Callback(source, 1, [&] { ++calls; });
  EXPECT_EQ(already.Status(), TaskStatus::Done);
  EXPECT_EQ(clock->Pending(), 0u);

  // A callback that cancels its own source ends the loop normally.
  std::stop_source own;
  // The stop is noticed after the callback returns and before another wait begins, so the task
  // ends as Done after one call.
  engine::Task selfStopping = PelmorExtensions::Callback(own, 0.1f, [&] {
    ++calls;
    own.request_stop();
  });
  Pass(100ms);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(selfStopping.Status(), TaskStatus::Done);

  // A fresh source is needed because the fixture's own was stopped at the top of this test.
  std::stop_source other;
  engine::Task faulted = PelmorExtensions::Callback(other, 0.1f, [] { throw std::runtime_error("boom"); });
  Pass(100ms);
  EXPECT_EQ(faulted.Status(), TaskStatus::Faulted);
  ASSERT_TRUE(faulted.Error());
  // The exception is kept in the task and not thrown out of the frame; rethrowing it is how its
  // type is checked.
  EXPECT_THROW(std::rethrow_exception(faulted.Error()), std::runtime_error);

  // The source is already stopped, yet the bad interval still throws. It is therefore checked
  // before the stop request, and the error reaches the caller directly instead of being stored in
  // a task.
  EXPECT_THROW(PelmorExtensions::Callback(source, -0.1f, [] {}), std::invalid_argument);
  EXPECT_THROW(PelmorExtensions::Callback(source, std::nanf(""), [] {}), std::invalid_argument);
}

TEST_F(RepeatingTimerTest, AFaultNobodyLooksAtIsLogged) {
  engine::LogCapture log;
  {
    // Both the source and the returned task are gone before the callback throws. The timer keeps
    // running without them, and since nobody can read the error any more, it goes to the log.
    std::stop_source s;
    (void)PelmorExtensions::Callback(s, 0.1f, [] { throw std::runtime_error("lost"); });
  }
  Pass(100ms);
  EXPECT_EQ(log.Texts(engine::LogLevel::Error),
            std::vector<std::string>{"a repeating timer stopped on an error nobody looked at: lost"});
}

TEST_F(RepeatingTimerTest, UnderAMillisecondItGoesRoundOncePerFrame) {
  // 0.0004 s is 0.4 ms, less than the millisecond a delay needs. No delay is queued on the clock,
  // so the loop waits for the next frame, and Step alone drives it although the clock never moves.
  engine::Task task = PelmorExtensions::Callback(source, 0.0004f, [&] { ++calls; });
  EXPECT_EQ(calls, 0);  // never inside the call
  EXPECT_EQ(clock->Pending(), 0u);
  Step();
  EXPECT_EQ(calls, 1);
  Step(3);
  EXPECT_EQ(calls, 4);
  source.request_stop();
  Step();
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(task.Status(), TaskStatus::Cancelled);
}

// Uses no fixture, so the real clock stays in place. The task is declared outside the inner scope
// so that it outlives the app, whose shutdown has to end the hour-long wait instead of sitting it
// out.
TEST(RepeatingTimer, ShutdownCancelsAndJoinsTheRealClock) {
  engine::Task task;
  std::stop_source source;
  {
    engine::Application app{engine::AppConfig{}};
    task = PelmorExtensions::Callback(source, 3600, [] {});
    EXPECT_EQ(task.Status(), TaskStatus::Running);
  }
  EXPECT_EQ(task.Status(), TaskStatus::Cancelled);
}

class PointerAndFilesTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

TEST_F(PointerAndFilesTest, IsOverUiListsTheElementsUnderThePointerFrontToBack) {
  // Without a canvas the answer is no, and the result list is empty.
  EXPECT_FALSE(CommonPelmor::IsOverUi());
  EXPECT_TRUE(CommonPelmor::_results.empty());

  app->ScreenSize({540, 960});
  GameObject& canvasObject = GameObject::Create("Canvas");
  canvasObject.AddComponent<engine::UiCanvas>();
  auto panel = [&](const std::string& name, engine::Transform& parent, glm::vec2 size) -> GameObject& {
    GameObject& go = GameObject::Create(name, &parent);
    auto& rect = go.AddComponent<engine::UiRect>();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 0.5f};
    rect.size = size;
    go.AddComponent<engine::UiImage>().catchesPointer = true;
    return go;
  };
  GameObject& back = panel("Back", canvasObject.transform(), {400, 400});
  GameObject& front = panel("Front", back.transform(), {100, 100});
  // The middle of the 540 by 960 screen, where both centred panels lie. The move is only queued
  // here and takes effect in the Step that follows.
  engine::Input::QueuePointerMove({270, 480});
  Step();
  EXPECT_TRUE(CommonPelmor::IsOverUi());
  EXPECT_EQ(CommonPelmor::_eventDataCurrentPosition, glm::vec2(270, 480));
  ASSERT_EQ(CommonPelmor::_results.size(), 2u);
  // Front is a child of Back and is drawn over it, so it comes first in the list.
  EXPECT_EQ(CommonPelmor::_results[0], front.GetComponent<engine::UiRect>());
  EXPECT_EQ(CommonPelmor::_results[1], back.GetComponent<engine::UiRect>());
  engine::Input::QueuePointerMove({10, 10});
  Step();
  EXPECT_FALSE(CommonPelmor::IsOverUi());
  // A miss empties the list, so callers do not see the hits of the previous query.
  EXPECT_TRUE(CommonPelmor::_results.empty());
}

TEST_F(PointerAndFilesTest, GetFilesListsEachFilterInTurn) {
  content.Write("files/a.txt", "a");
  content.Write("files/b.png", "b");
  content.Write("files/sub/c.txt", "c");
  const std::string folder = (content.Path() / "files").string();
  // Makes the paths relative with forward slashes, so the expected lists do not depend on the
  // temporary folder or the platform's separator.
  const auto rel = [&](const std::vector<std::string>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(std::filesystem::path(f).lexically_relative(folder).generic_string());
    return out;
  };
  using List = std::vector<std::string>;
  // Filters are applied one after another and the results joined, so sub/c.txt comes before b.png.
  EXPECT_EQ(rel(CommonPelmor::GetFiles(folder, "*.txt|*.png")), (List{"a.txt", "sub/c.txt", "b.png"}));
  // The last argument turns off the search in subfolders, which leaves out sub/c.txt.
  EXPECT_EQ(rel(Common::GetFiles(folder, "*.txt", false)), (List{"a.txt"}));
  // Duplicates are kept: a.txt matches both filters and is listed twice.
  EXPECT_EQ(rel(CommonPelmor::GetFiles(folder, "a.*|*")), (List{"a.txt", "a.txt", "b.png", "sub/c.txt"}));
  // The empty filter after the trailing bar matches nothing; it is neither an error nor a
  // wildcard.
  EXPECT_EQ(rel(CommonPelmor::GetFiles(folder, "*.txt|")), (List{"a.txt", "sub/c.txt"}));
  engine::LogCapture log;
  EXPECT_TRUE(CommonPelmor::GetFiles(folder + "/missing", "*").empty());
  EXPECT_EQ(log.Texts(engine::LogLevel::Error), List{"GetFiles: " + folder + "/missing: no such folder"});
}

TEST_F(PointerAndFilesTest, SpritesFromFilesAndTexturesAndTheClipboard) {
  engine::Image image;
  image.Width = 4;
  image.Height = 2;
  // Four bytes for each pixel: 4 * 2 * 4 = 32 bytes, all 255, which is opaque white.
  image.Rgba.assign(4 * 2 * 4, 255);
  const std::string png = (content.Path() / "icon.png").string();
  ASSERT_TRUE(engine::Image::SavePng(image, png));
  auto sprite = PelmorExtensions::GetSprite(png);
  ASSERT_TRUE(sprite) << sprite.Error();
  // The sprite takes its name from the file name without the extension, and its rectangle covers
  // the whole picture.
  EXPECT_EQ(sprite->Name, "icon");
  EXPECT_EQ(sprite->Rect, glm::vec4(0, 0, 4, 2));
  EXPECT_EQ(sprite->Pivot, glm::vec2(0.5f));
  content.Write("broken.png", "not a picture");
  auto broken = PelmorExtensions::GetSprite((content.Path() / "broken.png").string());
  ASSERT_FALSE(broken);
  // A file that cannot be decoded comes back as an error naming the file, not as an exception.
  EXPECT_NE(broken.Error().find("broken.png"), std::string::npos) << broken.Error();
  const engine::Sprite whole = Common::LoadSprite(sprite->Texture);
  EXPECT_EQ(whole.Rect, glm::vec4(0, 0, 4, 2));

  engine::LogCapture log;
  // With no clipboard backend the text is written to the log instead of being lost.
  Pelmor::PelmorStringExtensions::CopyToClipboard("seed 42");
  EXPECT_TRUE(log.Contains("clipboard (none here): seed 42"));
  std::string copied;
  engine::Clipboard::SetBackend([&](const std::string& text) {
    copied = text;
    return true;
  });
  Pelmor::PelmorStringExtensions::CopyToClipboard("level 3");
  // The backend captures the local string by reference, so it has to be removed before this test
  // returns.
  engine::Clipboard::SetBackend({});
  EXPECT_EQ(copied, "level 3");
}

TEST_F(PointerAndFilesTest, AssetPackagesLoadOnceAndFilterByExactType) {
  content.Write("streaming/Android/gems.json", R"({"assets": [
      {"name": "Ruby", "type": "Gem", "fields": {"value": 5}},
      {"name": "Penny", "type": "Coin", "fields": {"value": 1}},
      {"name": "Opal", "type": "Gem", "fields": {"value": 9}}]})");
  engine::LogCapture log;
  // Without a type argument every asset comes back in file order, whatever its type.
  const auto all = Common::GetAsset("gems.json");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].name, "Penny");
  const std::string combined = (app->StreamingAssetsDir() / "Android" / "gems.json").string();
  EXPECT_TRUE(log.Contains(combined));
  const auto gems = Common::GetAsset<herd::test::Gem>("gems.json");
  ASSERT_EQ(gems.size(), 2u);
  EXPECT_EQ(gems[0]->value, 5);
  EXPECT_EQ(gems[1]->value, 9);
  EXPECT_TRUE(log.Contains("get assets: " + combined + " Gem"));
  // The same package and the same objects the second time.
  const auto again = Common::GetAsset<herd::test::Gem>("gems.json");
  // Compares addresses, not values: equal pointers show that the second request did not read the
  // package again.
  EXPECT_EQ(again[0].get(), gems[0].get());
  EXPECT_EQ(Common::GetAsset<herd::test::Coin>("gems.json").size(), 1u);

  // Removes the lines of the successful loads before the failing request.
  log.Clear();
  EXPECT_TRUE(Common::GetAsset<herd::test::Gem>("none.json").empty());
  EXPECT_EQ(log.Texts(engine::LogLevel::Error),
            std::vector<std::string>{(app->StreamingAssetsDir() / "Android" / "none.json").string() +
                                     ": no asset package there"});
}

TEST_F(PointerAndFilesTest, ABadAssetPackageIsOneLineNamingFileAndPlace) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each message gives the place as a path from the root "$"; for example, "$.assets[0].type" is
  // the type of the first asset. The loop puts the file name in front of it.
  const Case kCases[] = {
      {R"([1])", "$: expected an object with an \"assets\" array, got [1]"},
      {R"({})", "$: missing \"assets\""},
      {R"({"assets": {}})", "$.assets: expected an array of assets, got {}"},
      {R"({"assets": [], "extra": 1})", "$.extra: unknown package key 'extra' (expected assets)"},
      {R"({"assets": [{"name": "Ruby"}]})", "$.assets[0]: missing \"type\""},
      {R"({"assets": [{"type": 5}]})", "$.assets[0].type: expected a string, got 5"},
      {R"({"assets": [{"type": "Gem", "name": 3}]})", "$.assets[0].name: expected a string, got 3"},
      {R"({"assets": [{"type": "Gem", "feilds": {}}]})",
       "$.assets[0].feilds: unknown asset key 'feilds' (expected name, type, fields)"},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].text);
    // A separate file for each row, so the name in the error has to be that of the file just
    // loaded.
    const std::string name = "bad" + std::to_string(i) + ".json";
    content.Write("streaming/Android/" + name, kCases[i].text);
    const std::string file = (app->StreamingAssetsDir() / "Android" / name).string();
    const auto package = engine::AssetPackage::Load(file);
    ASSERT_FALSE(package);
    EXPECT_EQ(package.Error(), file + ": " + kCases[i].error);
  }
}

TEST_F(PointerAndFilesTest, AssetsByFileFindSubfoldersByTheirRelativePath) {
  content.Write("settings/gems/ruby.json", R"({"type": "Gem", "fields": {"value": 5}})");
  content.Write("settings/gems/rare/opal.json", R"({"type": "Gem", "fields": {"value": 9}})");
  content.Write("settings/gems/notes.txt", "not an asset");
  const auto found = Common::GetAssetByFile<herd::test::Gem>("settings/gems");
  ASSERT_EQ(found.size(), 2u);
  ASSERT_TRUE(found[0] && found[1]);
  // Files directly in the folder come before those in subfolders: ruby.json is first although
  // "rare/opal.json" sorts ahead of it by name. notes.txt is passed over, which leaves two
  // results.
  EXPECT_EQ(found[0]->value, 5);
  EXPECT_EQ(found[1]->value, 9);
  engine::LogCapture log;
  // A missing folder gives an empty list and one error line, not an exception.
  EXPECT_TRUE(Common::GetAssetByFile<herd::test::Gem>("settings/none").empty());
  EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
}

}  // namespace
