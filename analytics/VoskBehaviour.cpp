/*
 * Starts the analytics with the first scene and ties them to the game's life cycle. OnCreate
 * settles which component is the instance and initialises the manager; the later hooks report the
 * first start, forward pauses and shut the wrapper down. A duplicate sets stopped_, which makes
 * those hooks return early.
 */
#include "analytics/VoskBehaviour.h"

#include <filesystem>
#include <stdexcept>

#include "analytics/AnalyticsManager.h"
#include "analytics/GameAnalyticsWrapper.h"
#include "analytics/OutsideServices.h"
#include "analytics/VoskLog.h"
#include "analytics/VoskSDK.h"
#include "analytics/VoskSettings.h"
#include "engine/Content.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"

HERD_REGISTER_COMPONENT(VoskBehaviour);

namespace {
engine::Ref<VoskBehaviour> instance;
}

VoskBehaviour* VoskBehaviour::Instance() { return instance.Get(); }

void VoskBehaviour::Describe(engine::FieldList<VoskBehaviour>& f) {
  f.Field("diagnosticsManager", &VoskBehaviour::diagnosticsManager);
}

void VoskBehaviour::OnCreate() {
  ISocialSdk& social = OutsideServices::Social();
  if (social.IsInitialized()) {
    social.ActivateApp();
  } else {
    // With the recorded adapter the first callback runs inside Init, so activation is recorded at
    // once. The second freezes game time while the SDK hides the game.
    social.Init(
        [](bool ok) {
          if (ok) OutsideServices::Social().ActivateApp();
          else VoskLog::Error("Social", "Failed to initialize the social SDK");
        },
        [](bool shown) { engine::Time::TimeScale(shown ? 1.0f : 0.0f); });
  }
  if (transform().Parent() != nullptr)
    throw std::logic_error("VoskBehaviour must be on an object at the top level of the scene hierarchy");

  const std::string path = std::string(VoskSettings::kResourcePath) + ".json";
  // Checked ahead of loading so that a missing file gives this exact message.
  if (!std::filesystem::exists(engine::Content::Resolve(path))) throw std::runtime_error("Can't find Vosk voskSettings file.");
  const auto settings = engine::Content::Asset<VoskSettings>(path);

  // Only a live instance other than this one makes it a duplicate. The flag is set before the
  // object is destroyed, and the return keeps the members from being touched afterwards.
  if (instance && instance.Get() != this) {
    stopped_ = true;
    engine::DestroyNow(gameObject());
    return;
  }
  instance = engine::Ref<VoskBehaviour>(this);
  gameObject().KeepAcrossLoads();
  VoskLog::LogLevel(VoskLog::Level::Warning);
  // The keys must be in place before the manager is initialised, as the wrapper validates them
  // when it starts.
  GameAnalyticsWrapper::Settings(settings.get());
  engine::Log::Info("Initializing Analytics");
  AnalyticsManager::Initialize(*settings, true);
#if HERD_DIAGNOSTICS
  if (!diagnosticsManager.empty()) engine::Content::Instantiate(diagnosticsManager, &transform());
#endif
}

void VoskBehaviour::OnFirstFrame() {
  if (stopped_) return;
  VoskSDK::OnGameStarted(std::nullopt);
  StartRoutine(StartBurst());
}

engine::Routine VoskBehaviour::StartBurst() {
  // The routine suspends here, so the burst does not hold up the first frame.
  co_yield engine::WaitForSeconds(2.0f);
  OutsideServices::Attribution().TrackEvent("vosksdk_start_event", {{"bundle", kBundlePlaceholder}});
  GameAnalyticsWrapper::TrackDesign("vosksdk_start_event");
  ISocialSdk& social = OutsideServices::Social();
  // Asked again after the wait, because an SDK may finish its initialisation later than OnCreate.
  if (social.IsInitialized()) {
    social.LogAppEvent("fb_mobile_activate_app", std::nullopt);
    social.LogAppEvent("vosksdk_start_event", 8.0);
  }
  burstDone_ = true;
}

void VoskBehaviour::OnPause(bool paused) {
  if (stopped_) return;
  GameAnalyticsWrapper::Pause(paused);
  if (!paused) AnalyticsManager::OnApplicationResume();
}

void VoskBehaviour::OnDestroyed() {
  // The second test covers a component whose OnCreate threw before it became the instance: it must
  // not shut down analytics that belong to another.
  if (stopped_ || instance.Get() != this) return;
  instance = {};
  GameAnalyticsWrapper::Shutdown(std::chrono::milliseconds(2000));
}
