/*
 * Turns the game's phases into shown and hidden objects and their texts. `OnFirstFrame` sets the
 * opening state and subscribes `Show` to the phase changes. `Show` switches the start card and HUD
 * at once, but for an ending it only fills in the end card and starts the timers `sinceEnd` and,
 * after a crash, `flashLeft`. `OnFrame` advances both timers, which is where the end card appears,
 * and reads the runner's distance for the progress bar.
 */
#include "runner/RunnerScreens.h"

#include <algorithm>

#include "engine/Prefs.h"
#include "engine/Time.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "runner/RunnerGame.h"

HERD_REGISTER_COMPONENT(RunnerScreens);

namespace {
constexpr const char* kHintSeenKey = "runnerHintSeen";

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}
}  // namespace

void RunnerScreens::Describe(engine::FieldList<RunnerScreens>& f) {
  f.Field("game", &RunnerScreens::game)
      .Field("startCard", &RunnerScreens::startCard)
      .Field("firstHint", &RunnerScreens::firstHint)
      .Field("hud", &RunnerScreens::hud)
      .Field("progressFill", &RunnerScreens::progressFill)
      .Field("levelTexts", &RunnerScreens::levelTexts)
      .Field("endCard", &RunnerScreens::endCard)
      .Field("endTitle", &RunnerScreens::endTitle)
      .Field("endButton", &RunnerScreens::endButton)
      .Field("endButtonLabel", &RunnerScreens::endButtonLabel)
      .Field("flash", &RunnerScreens::flash)
      .Field("cardDelay", &RunnerScreens::cardDelay)
      .Field("flashTime", &RunnerScreens::flashTime)
      .Field("flashStrength", &RunnerScreens::flashStrength);
}

void RunnerScreens::SetText(const engine::Ref<engine::GameObject>& object, const std::string& text) {
  // An unset object and one without a UiText are both passed over.
  if (auto* t = object ? object->GetComponent<engine::UiText>() : nullptr) t->Text(text);
}

void RunnerScreens::OnFirstFrame() {
  SetShown(endCard, false);
  SetShown(flash, false);
  SetShown(hud, false);
  SetShown(startCard, true);
  SetShown(firstHint, engine::Prefs::GetInt(kHintSeenKey) == 0);
  if (!game) return;
  game->phaseChanged.AddListener(*this, [this](RunnerPhase phase) { Show(phase); });
  if (auto* button = endButton ? endButton->GetComponent<engine::UiButton>() : nullptr)
    button->OnClick.AddListener(*this, [this] {
      if (game) game->Restart();
    });
}

// Uses `game` without a test: the one caller is the listener that `OnFirstFrame` adds after
// finding `game` set.
void RunnerScreens::Show(RunnerPhase phase) {
  const std::string level = "Level " + std::to_string(game->PlayedLevel() + 1);
  for (const auto& text : levelTexts) SetText(text, level);
  switch (phase) {
    case RunnerPhase::Building: break;
    case RunnerPhase::Ready: SetShown(hud, true); break;
    case RunnerPhase::Running:
      SetShown(startCard, false);
      SetShown(hud, true);
      engine::Prefs::SetInt(kHintSeenKey, 1);
      break;
    case RunnerPhase::Crashed:
    case RunnerPhase::Finished: {
      const bool crashed = phase == RunnerPhase::Crashed;
      SetShown(startCard, false);
      SetText(endTitle, crashed ? "Crashed" : "Level complete");
      SetText(endButtonLabel, crashed ? "Retry" : "Next");
      // Starts the wait for the end card; a negative value means that none is running.
      sinceEnd = 0;
      if (crashed && flash) {
        flashLeft = flashTime;
        flash->SetActive(true);
        if (auto* image = flash->GetComponent<engine::UiImage>()) image->color.a = flashStrength;
      }
      break;
    }
  }
}

void RunnerScreens::OnFrame() {
  const float dt = engine::Time::DeltaTime();
  if (game && game->runner) {
    const float length = game->runner->PathLength();
    // A path without length gives 0 instead of a division by zero.
    progress = length > 0 ? std::clamp(game->runner->Distance() / length, 0.f, 1.f) : 0;
    // The fill grows from its own left anchor towards 1: with that anchor at 0.1 and half the way
    // run, the right one lands on 0.55.
    if (auto* fill = progressFill ? progressFill->GetComponent<engine::UiRect>() : nullptr)
      fill->anchorMax.x = fill->anchorMin.x + (1 - fill->anchorMin.x) * progress;
  }
  if (flashLeft > 0) {
    flashLeft = std::max(0.f, flashLeft - dt);
    if (auto* image = flash ? flash->GetComponent<engine::UiImage>() : nullptr) {
      // With a `flashTime` of 0.7 and 0.35 left, `fade` is 0.75 and the curve below lifts it to
      // 0.9375, so a strength of 0.55 shows as about 0.52. While more than two thirds of the time
      // is left, `min` holds it at 1.
      const float fade = std::min(1.f, 1.5f * flashLeft / std::max(flashTime, 1e-3f));
      image->color.a = flashStrength * fade * (2 - fade);
    }
    if (flashLeft == 0) SetShown(flash, false);
  }
  if (sinceEnd < 0) return;
  sinceEnd += dt;
  if (sinceEnd >= cardDelay) {
    // Stops the timer, so the card is shown once per ending.
    sinceEnd = -1;
    SetShown(endCard, true);
  }
}
