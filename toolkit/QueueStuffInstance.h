#pragma once
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Registry.h"

namespace Pelmor {

/// The slot id (QueueStuff) of the object it is attached to.
class QueueStuffInstance : public engine::Component {
 public:
  glm::vec3 ID{0};

  static void Describe(engine::FieldList<QueueStuffInstance>& f) { f.Field("ID", &QueueStuffInstance::ID); }
};

}  // namespace Pelmor
