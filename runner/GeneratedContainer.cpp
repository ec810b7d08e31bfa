/*
 * Swaps a named child for a fresh, empty one, so a generator can run again without piling new
 * pieces on old ones.
 */
#include "runner/GeneratedContainer.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"

engine::Transform& ReplaceGeneratedContainer(engine::Transform& owner, const std::string& name) {
  for (size_t i = 0; i < owner.ChildCount(); ++i)
    if (owner.GetChild(i).gameObject().Name() == name) {
      engine::DestroyNow(owner.GetChild(i).gameObject());
      // Destroying changes the child list being walked, so the search ends at the first match.
      break;
    }
  engine::Transform& container = engine::GameObject::Create(name, &owner).transform();
  container.Position(glm::vec3(0));
  return container;
}
