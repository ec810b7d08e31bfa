/*
 * Builds, switches and tears down the object tree. An object is owned by one list, its parent's
 * children or its scene's roots, and the functions here add it to such a list or move it between
 * two. Activation works in two passes: the hierarchy flags of the subtree are settled first, then
 * the callbacks run. Destruction marks the whole tree, runs the callbacks while the objects still
 * count as alive, and then hands the tree to Application to kill. Callbacks may change the tree
 * under a running loop, so state is read again after them.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Assert.h"
#include "engine/Lifecycle.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// Takes `child` out of whichever list owns it (its parent's children or its scene's roots).
std::unique_ptr<GameObject> TakeFromOwner(std::vector<std::unique_ptr<GameObject>>& list, GameObject* child) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == child; });
  HERD_ASSERT(it != list.end());
  // Keeps the dereference and erase below off end() when execution gets past the assertion.
  if (it == list.end()) return nullptr;
  // Ownership leaves the slot before the erase; erasing a slot that still owned the object would
  // delete it.
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  return owned;
}

// `assign` is passed in because this free function has no access to the private scene_; the lambda
// written inside a member function has.
void SetSceneRecursive(GameObject& object, Scene& scene, void (*assign)(GameObject&, Scene&)) {
  assign(object, scene);
  for (auto& child : object.Children()) SetSceneRecursive(*child, scene, assign);
}

}  // namespace

// The transform is wired by hand rather than through Attach, so it is not registered with
// Application, not counted as an attachment and gets no lifecycle call here. From here on
// transform_ is set, which transform() relies on.
GameObject::GameObject(std::string name, Scene& scene) : name_(std::move(name)), scene_(&scene) {
  auto transform = std::unique_ptr<Transform>(new Transform());
  transform_ = transform.get();
  transform->owner_ = this;
  components_.push_back(std::move(transform));
}

GameObject::~GameObject() {
  // Children first, so their transforms never point at a freed parent.
  children_.clear();
  // An object freed with its scene, never destroyed, must not stay in the frame's list.
  if (Application::Exists())
    for (auto& c : components_)
      if (c->frameSlot_ != SIZE_MAX) Application::Current().Unregister(*c);
  // Components go last, after the loop above has taken the registered ones off Application's list,
  // which would otherwise refer to freed memory.
  components_.clear();
}

// Without a parent this needs a current Application, whose active scene takes the object. With
// one, the parent's scene is used, so a tree stays within one scene.
GameObject& GameObject::Create(std::string name, Transform* parent) {
  Scene& scene = parent ? parent->gameObject().scene() : Application::Current().ActiveScene();
  auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name), scene));
  // Taken before the move below empties `object`; the object itself stays at the same address when
  // its owner changes.
  GameObject& ref = *object;
  if (parent) {
    ref.transform_->parent_ = parent;
    // The new object's own flag starts true, so its state in the hierarchy is simply the parent's.
    // No callbacks are due, as it holds only its transform.
    ref.activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
    parent->gameObject().children_.push_back(std::move(object));
    ++Transform::reparents_;  // the parent's children changed
  } else {
    scene.roots_.push_back(std::move(object));
  }
  return ref;
}

GameObject& GameObject::Create(std::string name, Scene& scene) {
  auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name), scene));
  GameObject& ref = *object;
  scene.roots_.push_back(std::move(object));
  return ref;
}

std::vector<GameObject*> GameObject::FindDescendants(std::string_view name, bool includeInactive) const {
  std::vector<GameObject*> found;
  // The lambda receives itself as `self`, since it cannot refer to its own name while being
  // defined.
  auto visit = [&](auto& self, const GameObject& go) -> void {
    for (const auto& child : go.children_) {
      if (!child->Alive() || child->DestroyPending()) continue;
      // Tests the child's own flag, not the hierarchy's, so a search that starts at an inactive
      // object still finds the children that are themselves active.
      if (!includeInactive && !child->ActiveSelf()) continue;
      if (child->Name() == name) found.push_back(child.get());
      self(self, *child);
    }
  };
  visit(visit, *this);
  return found;
}

GameObject* GameObject::Find(std::string_view name) {
  Application& app = Application::Current();
  GameObject* found = nullptr;
  for (Scene* scene : {&app.ActiveScene(), &app.PersistentScene()}) {
    for (GameObject* root : scene->Roots()) {
      root->Walk(true, [&](const GameObject& go) {
        if (go.Name() == name && !go.DestroyPending()) found = const_cast<GameObject*>(&go);
        // Returning false ends the walk at the first match; the active scene is searched before
        // the persistent one.
        return found == nullptr;
      });
      if (found) return found;
    }
  }
  return nullptr;
}

void GameObject::Layer(int layer) {
  HERD_ASSERT(layer >= 0 && layer < 32);
  // Past the assertion, a layer of 40 becomes 31 and -1 becomes 0. Setting the current layer again
  // leaves the counter alone, so layers cached against LayerChanges() stay valid.
  layer = std::clamp(layer, 0, 31);
  if (layer == layer_) return;
  layer_ = layer;
  ++layerChanges_;
}

void GameObject::UpdateActiveInHierarchy() {
  const Transform* parent = transform_->parent_;
  // Under an inactive parent this is false whatever activeSelf_ says, so switching such a child on
  // or off stops at the next line.
  const bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  if (now == activeInHierarchy_) return;  // then the descendants are right too
  activeInHierarchy_ = now;
  for (auto& child : children_) child->UpdateActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || !Alive()) return;
  const bool was = activeInHierarchy_;
  activeSelf_ = active;
  UpdateActiveInHierarchy();
  // No callbacks run when only the object's own flag changed, as under an inactive parent; they
  // follow once that parent is activated.
  if (was != activeInHierarchy_) PropagateActive(activeInHierarchy_);
}

// Runs the callbacks for a change whose flags are already set. A handler may destroy this object
// or switch it back; the check before each step then ends this pass, because a nested SetActive
// has already run its own.
void GameObject::PropagateActive(bool nowActive) {
  Ref<GameObject> self(*this);
  for (size_t i = 0; i < components_.size(); ++i) {
    if (!self || ActiveInHierarchy() != nowActive) return;
    // Refers to the component, not to its slot, so it stays valid when a handler adds components
    // and the vector reallocates.
    Component& c = *components_[i];
    if (!c.Alive() || &c == transform_) continue;
    if (nowActive) {
      // Components attached while the object was inactive are created here, on its first
      // activation.
      if (!Lifecycle::Created(c)) Lifecycle::Create(c);
      // Asked again after Create, whose handler may have destroyed or disabled the component,
      // enabled it already, or deactivated the object.
      if (c.Alive() && c.Enabled() && !Lifecycle::EnabledNotified(c) && ActiveInHierarchy()) Lifecycle::Enable(c);
    } else {
      if (Lifecycle::EnabledNotified(c)) Lifecycle::Disable(c);
      Application::Current().ObjectDeactivated(c);
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    if (!self || ActiveInHierarchy() != nowActive) return;
    GameObject& child = *children_[i];
    // A child switched off by itself did not change state, so its whole subtree is passed over.
    if (child.activeSelf_ && child.Alive()) child.PropagateActive(nowActive);
  }
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
  HERD_ASSERT(component && !component->owner_);
  Component& c = *component;
  c.owner_ = this;
  // Stored before any callback runs, so OnCreate can already find the component through
  // GetComponent.
  components_.push_back(std::move(component));
  ++attachments_;
  Application::Current().Register(c);
  // On an inactive object creation waits for PropagateActive; on one being destroyed it does not
  // happen here.
  if (ActiveInHierarchy() && !destroyPending_) {
    Lifecycle::Create(c);
    if (c.Alive() && c.Enabled() && !Lifecycle::EnabledNotified(c) && ActiveInHierarchy()) Lifecycle::Enable(c);
  }
  return c;
}

void GameObject::KeepAcrossLoads() {
  Application& app = Application::Current();
  if (transform_->parent_) {
    // Only whole trees move between scenes; keep the root.
    transform_->Root().gameObject().KeepAcrossLoads();
    return;
  }
  if (scene_ == &app.PersistentScene()) return;
  // Must come before the scene is reassigned, since scene_ still has to name the list that holds
  // the object.
  std::unique_ptr<GameObject> owned = TakeFromOwner(scene_->roots_, this);
  if (!owned) return;
  SetSceneRecursive(*this, app.PersistentScene(), [](GameObject& go, Scene& s) { go.scene_ = &s; });
  app.PersistentScene().roots_.push_back(std::move(owned));
}

// ---------------------------------------------------------------------------------------------

void Destroy(GameObject& object) {
  if (!object.Alive()) return;
  // Makes DestroyPending() true at once, so name searches pass over the object while it is still
  // alive.
  object.destroyQueued_ = true;
  Application::Current().QueueDestroy(object);
}

void Destroy(Component& component) {
  if (!component.Alive()) return;
  Application::Current().QueueDestroy(component);
}

namespace {

// Indexed loops: a handler may add components or children to the objects being destroyed.
void RunDestroyCallbacks(GameObject& object) {
  const auto& components = object.Components();
  for (size_t i = 0; i < components.size(); ++i)
    if (Component& c = *components[i]; c.Alive() && Lifecycle::EnabledNotified(c)) Lifecycle::Disable(c);
  for (size_t i = 0; i < components.size(); ++i)
    if (Component& c = *components[i]; c.Alive() && Lifecycle::Created(c)) Lifecycle::Destroyed(c);
  for (size_t i = 0; i < object.Children().size(); ++i) RunDestroyCallbacks(*object.Children()[i]);
}

}  // namespace

void DestroyNow(GameObject& object) {
  if (!object.Alive() || object.destroyPending_) return;
  // The whole tree is marked first, so a handler that destroys a part of it (a sibling, a
  // child, a component) changes nothing: each part gets its callbacks once, in tree order.
  object.Walk(true, [](const GameObject& go) {
    const_cast<GameObject&>(go).destroyPending_ = true;
    return true;
  });
  // Runs before the kill because the callbacks are given only to components that are still alive.
  RunDestroyCallbacks(object);
  Application::Current().KillObjectTree(object);
}

void DestroyNow(Component& component) {
  if (!component.Alive()) return;
  GameObject& owner = component.gameObject();
  HERD_ASSERT(&component != &owner.transform());
  // An object cannot lose its transform: transform() dereferences the pointer unchecked.
  if (&component == &owner.transform()) return;
  if (owner.destroyPending_) return;  // goes with its object, after its object's callbacks
  if (Lifecycle::EnabledNotified(component)) Lifecycle::Disable(component);
  if (Lifecycle::Created(component)) Lifecycle::Destroyed(component);
  Application::Current().KillComponent(component);
}

}  // namespace engine
