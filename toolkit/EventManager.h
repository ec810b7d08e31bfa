#pragma once
#include <string>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace Pelmor {

/// The static hub through which the game manager, the animals, the counter display and the
/// node graphs talk without holding references to each other.
///
/// Raising calls every listener added so far, synchronously and in adding order. Add a
/// component's listener with the component as owner (`AddListener(*this, ...)`): listeners are
/// never removed, and after a scene reload raising skips those of destroyed components. A
/// listener that throws stops the raise and the exception reaches the raiser. A transform
/// argument may be empty (a graph raising with an unconnected value). Main thread only.
class EventManager {
 public:
  using TransformRef = engine::Ref<engine::Transform>;

  /// true: play starts.
  static inline engine::Event<bool> GameType;
  static inline engine::Event<bool> PlayerDeath;
  /// The transform of the animal that died.
  static inline engine::Event<TransformRef> EnemyDeath;
  /// The transform of the animal that was tapped.
  static inline engine::Event<TransformRef> EnemyInfo;
  static inline engine::Event<TransformRef> PlayerInfo;
  static inline engine::Event<TransformRef, const std::string&> EnemyType;
  static inline engine::Event<TransformRef, const std::string&> PlayerType;
};

}  // namespace Pelmor
