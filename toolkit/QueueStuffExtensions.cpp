/*
 * Keeps a slot id on a scene object in an attached component, which one function writes and the
 * other reads.
 */
#include "toolkit/QueueStuffExtensions.h"

#include "engine/GameObject.h"
#include "toolkit/QueueStuffInstance.h"

namespace Pelmor {

HERD_REGISTER_COMPONENT(QueueStuffInstance);

void QueueStuffExtensions::SetQueueStuffId(engine::GameObject& mine, glm::vec3 vec) {
  auto* instance = mine.GetComponent<QueueStuffInstance>();
  // Attached only when absent, so a repeated call overwrites the stored id.
  if (!instance) instance = &mine.AddComponent<QueueStuffInstance>();
  instance->ID = vec;
}

std::optional<glm::vec3> QueueStuffExtensions::GetQueueStuffId(const engine::GameObject& mine) {
  if (const auto* instance = mine.GetComponent<QueueStuffInstance>()) return instance->ID;
  return std::nullopt;
}

}  // namespace Pelmor
