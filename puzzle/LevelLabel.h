#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

/// Shows the number of the level being played (the level index + 1, after `prefix`) on every
/// text of `texts`: in its first frame, whenever a level is built and whenever play starts. It sits on an object that
/// is shown from the start, so the texts of screens shown later (the end screen, after the level
/// has already advanced) still name the level that was played.
class LevelLabel : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> texts;
  std::string prefix = "Level ";

  /// What the texts read now.
  std::string Label() const;

  static void Describe(engine::FieldList<LevelLabel>& f);

 protected:
  void OnFirstFrame() override;

 private:
  void Refresh();
};
