#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ref.h"

namespace engine {

class Component;
class Transform;
class Scene;
struct ObjectDesc;

/// A named node of a scene: a transform, components, child objects. Owns its components and its
/// children. Create objects with `GameObject::Create`; destroy them with `Destroy`/`DestroyNow`.
class GameObject final : public Object {
 public:
  /// A new active root object in the active scene, or a child of `parent` (in its scene).
  static GameObject& Create(std::string name, Transform* parent = nullptr);
  /// A new root object in a given scene.
  static GameObject& Create(std::string name, Scene& scene);
  /// The first live object with this name in the loaded scenes (active or not), or nullptr.
  static GameObject* Find(std::string_view name);

  ~GameObject() override;

  const std::string& Name() const override { return name_; }
  void Name(std::string name) { name_ = std::move(name); }

  Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }

  /// [Limit: 0..31]
  int Layer() const { return layer_; }
  void Layer(int layer);
  /// Layer changes made so far in the run, by any object: a layer read earlier holds while this
  /// stays the same.
  static uint64_t LayerChanges() { return layerChanges_; }
  /// Components attached so far in the run, to any object: what GetComponent found on an object
  /// still holds while this and Object::Deaths() stay the same.
  static uint64_t Attachments() { return attachments_; }
  const std::string& Tag() const { return tag_; }
  void Tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool ActiveSelf() const { return activeSelf_; }
  /// Active itself and every ancestor active; kept on the object, so asking costs nothing.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  /// Runs OnCreate/OnEnabled or OnDisabled over the part of the hierarchy whose state changes.
  void SetActive(bool active);

  /// Adds a component; if the object is active in the hierarchy its OnCreate and OnEnabled run
  /// before this returns.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

  /// The first component that is a T (by class or by interface), or nullptr.
  template <class T>
  T* GetComponent() const {
    // A final type's instances are found by the identity of their type, without a cast's walk
    // of every other component's hierarchy (and its comparisons of type names).
    if constexpr (std::is_final_v<T>) {
      for (auto& c : components_) {
        const Component& component = *c;
        if (component.Alive() && &typeid(component) == &typeid(T)) return static_cast<T*>(c.get());
      }
    }
    for (auto& c : components_)
      if (c->Alive())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (c->Alive())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  /// This object first, then its descendants depth first, in child order.
  template <class T>
  T* FindInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    Walk(includeInactive, [&](const GameObject& go) {
      if (!found) found = go.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindAllInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    Walk(includeInactive, [&](const GameObject& go) {
      for (T* t : go.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }

  /// Descendants named `name` (this object excluded), depth first with parents before their
  /// children; inactive ones and their subtrees are left out unless `includeInactive`. Objects
  /// waiting for destruction are left out.
  std::vector<GameObject*> FindDescendants(std::string_view name, bool includeInactive = false) const;
  /// Destroy was called on it (or on an ancestor); it goes at the end of the frame.
  bool DestroyPending() const { return destroyPending_ || destroyQueued_; }

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }

  /// Moves this root object to the persistent scene so scene loads leave it alone.
  void KeepAcrossLoads();

  /// The template this object was instantiated from, if any.
  const std::shared_ptr<const ObjectDesc>& Source() const { return source_; }
  void Source(std::shared_ptr<const ObjectDesc> source) { source_ = std::move(source); }

  /// Calls `visit` on this object and its descendants (skipping inactive subtrees unless
  /// `includeInactive`) until it returns false.
  template <class F>
  bool Walk(bool includeInactive, F&& visit) const {
    if (!Alive()) return true;
    if (!includeInactive && !ActiveInHierarchy()) return true;
    if (!visit(*this)) return false;
    for (size_t i = 0; i < children_.size(); ++i)
      if (!children_[i]->Walk(includeInactive, visit)) return false;
    return true;
  }

 private:
  friend class Transform;
  friend class Scene;
  friend class Lifecycle;
  friend class Application;
  friend void DestroyNow(GameObject& object);
  friend void DestroyNow(Component& component);
  friend void Destroy(GameObject& object);

  GameObject(std::string name, Scene& scene);
  Component& Attach(std::unique_ptr<Component> component);
  void PropagateActive(bool nowActive);
  // Brings the flag of this object and its descendants in line with activeSelf_ and the parent's
  // flag; done before any callback of a change runs, so callbacks see the new state everywhere.
  void UpdateActiveInHierarchy();

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  static inline uint64_t layerChanges_ = 0;
  static inline uint64_t attachments_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool destroyQueued_ = false;
  Scene* scene_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::shared_ptr<const ObjectDesc> source_;
};

/// Destroys at the end of the current frame; until then the object stays alive and usable.
void Destroy(GameObject& object);
void Destroy(Component& component);
/// Destroys at once: OnDisabled and OnDestroyed run now and references go empty now. Memory is
/// released at the end of the frame, so a component may destroy its own object.
void DestroyNow(GameObject& object);
void DestroyNow(Component& component);

// Inline: hot loops ask every component for its transform each frame.
inline Transform& Component::transform() const { return owner_->transform(); }

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

}  // namespace engine
