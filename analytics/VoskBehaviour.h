#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "engine/Routine.h"

/// The publisher SDK's startup component, placed at the top level of the first scene. Exists
/// once: a second one destroys its object in its creation step and does nothing more.
///
/// - Creation: starts the social SDK, checks that it sits at the top level (else throws), loads
///   the settings asset "Vosk/Settings" (else throws "Can't find Vosk voskSettings file."), and
///   the first instance keeps its object across loads, sets the SDK's log level to warnings and
///   initialises the analytics with consent.
/// - First frame: reports a game start without level, then 2 s later the start burst.
/// - Resume: `AnalyticsManager::OnApplicationResume`; pause and resume also drive sessions.
/// - Destruction of the instance (the program ends): the last delivery, at most 2 s.
class VoskBehaviour : public engine::Component {
 public:
  static constexpr const char* kBundlePlaceholder = "com.pelmor.herd";

  /// The diagnostics manager's template, placed under the SDK's object by the first instance in
  /// builds with the diagnostics screen (a path, so content loads the same in builds without).
  std::string diagnosticsManager;

  static void Describe(engine::FieldList<VoskBehaviour>& f);

  static VoskBehaviour* Instance();
  /// True once the start burst has run.
  bool BurstDone() const { return burstDone_; }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnPause(bool paused) override;
  void OnDestroyed() override;

 private:
  engine::Routine StartBurst();
  bool stopped_ = false;
  bool burstDone_ = false;
};
