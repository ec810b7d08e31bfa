#pragma once
#include <string>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

/// The ragdoll switches only turn a character's animator on and off, so they hold it as a plain
/// component: the first one on the object whose registered type name is "Animator".
namespace ragdoll {

inline constexpr const char* AnimatorTypeName = "Animator";

inline engine::Component* FindAnimator(const engine::GameObject& object) {
  for (const auto& c : object.Components())
    if (c->Alive() && c->TypeName() == AnimatorTypeName) return c.get();
  return nullptr;
}

/// Reads an animator reference: the path of an object of the same file that has an animator,
/// or null.
inline void ReadAnimator(const engine::Json& j, engine::Ref<engine::Component>& value, engine::LoadContext& ctx) {
  if (j.is_null()) {
    value = nullptr;
    return;
  }
  if (!j.is_string()) engine::detail::FailType(j, ctx, "an object path string or null");
  std::string path = j.get<std::string>();
  std::string where = ctx.Where();
  engine::Ref<engine::Component>* target = &value;
  ctx.fixups.push_back([&ctx, path, where, target] {
    void* found = engine::detail::ResolveRef(
        ctx, path, where, [](engine::GameObject& go) -> void* { return FindAnimator(go); }, AnimatorTypeName);
    target->Reset(static_cast<engine::Component*>(found));
  });
}

}  // namespace ragdoll
