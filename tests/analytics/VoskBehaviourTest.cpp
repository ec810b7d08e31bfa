/*
 * Checks how the analytics component starts up inside a small app. Load writes the settings file
 * and a one-scene JSON into the test content, starts the app and loads that scene; Step and RunFor
 * then move time on. Results are read from the queued event ids, from the recorded SDK calls,
 * which Calls flattens to service.name strings, and from the captured log. Order matters in both
 * lists, since whole vectors are compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/AnalyticsFixture.h"
#include "analytics/AnalyticsStorageHelper.h"
#include "analytics/VoskBehaviour.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "support/AppFixture.h"

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kSettings = R"({"type": "VoskSettings", "fields": {"gaAndroidGameKey": "", "gaAndroidSecretKey": ""}})";

class VoskBehaviourTest : public herd::test::AppTest {
 protected:
  /// Loads a scene of `objects` (JSON object entries) and runs its creation steps.
  void Load(const std::string& objects, bool withSettings = true) {
    if (withSettings) content.Write("Vosk/Settings.json", kSettings);
    content.Write("scenes/start.json", R"({"name": "Start", "objects": [)" + objects + "]}");
    StartApp();
    app->LoadSceneFileNow("scenes/start.json");
  }
  static std::string Sdk(const std::string& name) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "VoskBehaviour"}]})";
  }
  static Strings Calls() {
    Strings names;
    for (const auto& call : GameAnalyticsWrapper::Database().Calls()) names.push_back(call.service + "." + call.name);
    return names;
  }

  AnalyticsReset reset_;
};

TEST_F(VoskBehaviourTest, StartsOnceReportsAGameStartAndTheBurstTwoSecondsLater) {
  engine::LogCapture log;
  Load(Sdk("VoskSDK"));
  EXPECT_TRUE(log.Contains("Initializing Analytics"));
  EXPECT_TRUE(GameAnalyticsWrapper::IsInitialized());
  EXPECT_EQ(VoskLog::LogLevel(), VoskLog::Level::Warning);
  Step();
  EXPECT_EQ(AnalyticsReset::QueuedIds(), (Strings{"user", "Start:game"}));
  // 1.9 s and then 0.2 s more put the clock at about 2.1 s, so the two checks stand on either side
  // of the two-second delay.
  RunFor(1.9f);
  EXPECT_FALSE(VoskBehaviour::Instance()->BurstDone());
  RunFor(0.2f);
  ASSERT_TRUE(VoskBehaviour::Instance()->BurstDone());
  EXPECT_EQ(AnalyticsReset::QueuedIds(), (Strings{"user", "Start:game", "vosksdk_start_event"}));
  EXPECT_EQ(Calls(), (Strings{"Social.Init", "Social.ActivateApp", "Attribution.TrackEvent:vosksdk_start_event",
                              "Social.LogAppEvent:fb_mobile_activate_app", "Social.LogAppEvent:vosksdk_start_event"}));
  // The indexes follow the list checked above: 2 is the Attribution call, 4 the Social.LogAppEvent
  // for vosksdk_start_event. Reordering the calls moves both.
  const auto calls = GameAnalyticsWrapper::Database().Calls();
  EXPECT_EQ(calls[2].parameters, std::string(R"({"bundle":")") + VoskBehaviour::kBundlePlaceholder + "\"}");
  EXPECT_EQ(calls[4].parameters, R"({"value":8.0})");
  EXPECT_EQ(AnalyticsStorageHelper::GetGameCount(), 1);
}

TEST_F(VoskBehaviourTest, ASecondInstanceDestroyedAtCreationRunsNoFurtherStep) {
  // First comes first in the scene and must stay the instance. The call count below is the five
  // calls of a single start plus one.
  Load(Sdk("First") + "," + Sdk("Second"));
  RunFor(2.5f);
  EXPECT_EQ(app->FindAll<VoskBehaviour>(true).size(), 1u);
  EXPECT_EQ(VoskBehaviour::Instance()->gameObject().Name(), "First");
  EXPECT_EQ(AnalyticsReset::QueuedIds(), (Strings{"user", "Start:game", "vosksdk_start_event"}));
  EXPECT_EQ(Calls().size(), 6u);  // the second only activated the running social SDK
}

TEST_F(VoskBehaviourTest, RefusesToStartBelowTheTopLevelOrWithoutSettings) {
  struct Case {
    const char* name;
    std::string objects;
    bool settings;
    const char* error;
  };
  // The case without settings has to come first: the other one writes Vosk/Settings.json, and
  // nothing in the loop removes it. Resetting app at the end of each round lets the next Load
  // start a new one.
  const Case kCases[] = {
      {"no settings", Sdk("VoskSDK"), false, "Can't find Vosk voskSettings file."},
      {"below the top level", R"({"name": "Parent", "children": [)" + Sdk("VoskSDK") + "]}", true, "top level"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    Load(c.objects, c.settings);
    Step();
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    EXPECT_FALSE(GameAnalyticsWrapper::IsInitialized());
    EXPECT_FALSE(log.Contains("Initializing Analytics"));
    app.reset();
  }
}

TEST_F(VoskBehaviourTest, ResumingReportsAResumeAndPausingNothing) {
  Load(Sdk("VoskSDK"));
  int resumes = 0;
  AnalyticsManager::OnApplicationResumeEvent.AddListener([&] { ++resumes; });
  app->Pause(true);
  EXPECT_EQ(resumes, 0);
  app->Pause(false);
  EXPECT_EQ(resumes, 1);
}

}  // namespace
