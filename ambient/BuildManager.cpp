/*
 * Checks F1 once per frame and, on a press, asks the application for scene 0, whichever scene is
 * running.
 */
#include "ambient/BuildManager.h"

#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Registry.h"

void BuildManager::Describe(engine::FieldList<BuildManager>& f) {
  f.Field("WebGLCanvas", &BuildManager::WebGLCanvas);
  f.Field("WarningPanel", &BuildManager::WarningPanel);
}
HERD_REGISTER_COMPONENT(BuildManager);

void BuildManager::OnFrame() {
  if (engine::Input::KeyPressed(engine::Key::F1)) engine::Application::Current().LoadScene(0);
}
