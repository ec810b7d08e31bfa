/*
 * Funnels the keys, the buttons and the application's pause into Pause, the one place where
 * paused_ changes. Pause saves the time scale, stops time and sound and shows the panel, then
 * undoes all of it on resume. OnDestroyed restores time and sound if the scene goes away in
 * between.
 */
#include "puzzle/PauseMenu.h"

#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/Variables.h"
#include "engine/Time.h"
#include "engine/audio/Mixer.h"
#include "engine/ui/UiButton.h"
#include "puzzle/PuzzleManager.h"

HERD_REGISTER_COMPONENT(PauseMenu);

void PauseMenu::Describe(engine::FieldList<PauseMenu>& f) {
  f.Field("panel", &PauseMenu::panel)
      .Field("pauseButton", &PauseMenu::pauseButton)
      .Field("resumeButton", &PauseMenu::resumeButton)
      .Field("restartButton", &PauseMenu::restartButton);
}

namespace {
engine::UiButton* ButtonOf(const engine::Ref<engine::GameObject>& object) {
  return object ? object->GetComponent<engine::UiButton>() : nullptr;
}
// The scene's own word on play, so the panel serves every scene that declares it.
bool Playing() { return engine::Application::Current().ActiveScene().Variables().IsTrue("GameType"); }
}  // namespace

void PauseMenu::OnFirstFrame() {
  if (panel) panel->SetActive(false);
  if (auto* b = ButtonOf(pauseButton)) b->OnClick.AddListener(*this, [this] { Pause(true); });
  if (auto* b = ButtonOf(resumeButton)) b->OnClick.AddListener(*this, [this] { Pause(false); });
  if (auto* b = ButtonOf(restartButton))
    b->OnClick.AddListener(*this, [this] {
      // Resumes first, so the restarted level or reloaded scene does not begin with time stopped.
      Pause(false);
      engine::Application& app = engine::Application::Current();
      if (auto* game = app.FindFirst<PuzzleManager>()) game->GameNext(false);
      else if (app.ActiveScene().BuildIndex() >= 0) app.LoadScene(app.ActiveScene().BuildIndex());
    });
}

void PauseMenu::OnFrame() {
  if (engine::Input::KeyPressed(engine::Key::Escape) || engine::Input::KeyPressed(engine::Key::P)) Pause(!paused_);
  // The pause button only while there is play to pause.
  if (pauseButton) pauseButton->SetActive(Playing() || paused_);
}

// Regaining focus does not resume; the player does that from the panel or by key.
void PauseMenu::OnPause(bool paused) {
  if (paused) Pause(true);
}

void PauseMenu::Pause(bool pause) {
  // Ignoring a repeated pause protects timeScale_: a second one would save the 0 set by the first,
  // and resuming would then leave time stopped. Resuming is allowed even when play has ended.
  if (pause == paused_ || (pause && !Playing())) return;
  paused_ = pause;
  if (pause) {
    timeScale_ = engine::Time::TimeScale();
    engine::Time::TimeScale(0);
  } else {
    engine::Time::TimeScale(timeScale_);
  }
  engine::Mixer::Current().Paused(pause);
  if (panel) panel->SetActive(pause);
}

void PauseMenu::OnDestroyed() {
  // A scene left while paused leaves time and sound running for the next one.
  if (!paused_ || !engine::Application::Exists()) return;
  engine::Time::TimeScale(timeScale_);
  engine::Mixer::Current().Paused(false);
}
