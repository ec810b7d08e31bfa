/*
 * Works out whether an object will be active by climbing its parents to the root.
 */
#include "engine/SceneAtLoad.h"

#include "engine/Transform.h"

namespace engine {

bool SceneAtLoad::ActiveAtStart(const GameObject& go) const {
  const GameObject* at = &go;
  while (const Transform* parent = at->transform().Parent()) {
    if (!at->ActiveSelf()) return false;
    at = &parent->gameObject();
  }
  // The root's own flag is still off here, so the listed one decides.
  for (const auto& [root, active] : roots_)
    if (root == at) return active;
  // Reached only when the topmost object is not a listed root.
  return at->ActiveSelf();
}

}  // namespace engine
