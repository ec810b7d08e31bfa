#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

class RunnerGame;
enum class RunnerPhase;

/// What the runner's player reads on screen, driven by the game's phase: the start card
/// ("Level N", swipe to start) with the controls hint until the player has run once
/// ("runnerHintSeen" in the preferences, 1 once seen); the HUD while the level is in play (the
/// level number and a bar filled as far along the runway as the player is); a red flash when
/// the player crashes; and `cardDelay` seconds after the end the end card: "Crashed" with Retry,
/// or "Level complete" with Next, whose button restarts the game. Objects left unset are
/// skipped. Main thread only.
class RunnerScreens : public engine::Component {
 public:
  engine::Ref<RunnerGame> game;
  engine::Ref<engine::GameObject> startCard;
  engine::Ref<engine::GameObject> firstHint;
  engine::Ref<engine::GameObject> hud;
  /// A UiRect inside the bar: its right anchor follows the player's progress, 0 to 1.
  engine::Ref<engine::GameObject> progressFill;
  /// UiTexts that read "Level N" (the level played, counted from 1).
  std::vector<engine::Ref<engine::GameObject>> levelTexts;
  engine::Ref<engine::GameObject> endCard;
  engine::Ref<engine::GameObject> endTitle;
  engine::Ref<engine::GameObject> endButton;
  engine::Ref<engine::GameObject> endButtonLabel;
  /// A UiImage over the whole screen, shown fading after a crash.
  engine::Ref<engine::GameObject> flash;
  /// [Units: seconds] From the end of the run to the end card.
  float cardDelay = 0.8f;
  /// [Units: seconds] The flash holds its full strength for the first third, then fades out:
  /// long enough to read at a glance, short enough not to glare.
  float flashTime = 0.7f;
  /// [Limit: 0..1] The flash's opacity at its strongest.
  float flashStrength = 0.55f;

  /// How far along the runway the player is, 0 to 1.
  float Progress() const { return progress; }

  static void Describe(engine::FieldList<RunnerScreens>& f);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Show(RunnerPhase phase);
  static void SetText(const engine::Ref<engine::GameObject>& object, const std::string& text);

  float progress = 0;
  float sinceEnd = -1;
  float flashLeft = 0;
};
