#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

namespace engine {
class UiText;
}

/// The pause panel's "Larger text" setting: with its toggle on, every text under this object
/// (the screens' canvas) is drawn `scale` times its authored size. Remembered in the
/// preferences under "largeText" (1 on).
class LargerText : public engine::Component {
 public:
  /// A UiToggle: on draws larger text.
  engine::Ref<engine::GameObject> toggle;
  /// [Limit: 1..2] How much larger.
  float scale = 1.25f;

  bool On() const { return on_; }

  static void Describe(engine::FieldList<LargerText>& f);

 protected:
  void OnFirstFrame() override;

 private:
  void Apply(bool on);

  struct Authored {
    engine::Ref<engine::UiText> text;
    float size;
  };
  std::vector<Authored> authored_;
  bool on_ = false;
};
