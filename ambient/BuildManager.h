#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"

/// A development aid: F1 reloads the first scene of the build.
class BuildManager : public engine::Component {
 public:
  static void Describe(engine::FieldList<BuildManager>& f);
  // Kept for scenes that set them; nothing reads them.
  engine::Ref<engine::GameObject> WebGLCanvas;
  engine::Ref<engine::GameObject> WarningPanel;

 protected:
  void OnFrame() override;
};
