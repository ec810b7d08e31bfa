/*
 * Holds the root objects of a scene and finds objects in it by path, passing over roots that are
 * no longer alive. DestroyAll tears the scene down in rounds so that destroy handlers run, while
 * the destructor just drops what is left. SceneVariables keeps named values beside them and raises
 * Changed with the name when a stored value really changes.
 */
#include "engine/Scene.h"

#include "engine/Log.h"
#include "engine/Transform.h"

namespace engine {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() { roots_.clear(); }

std::vector<GameObject*> Scene::Roots() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (auto& root : roots_)
    if (root->Alive()) out.push_back(root.get());
  return out;
}

GameObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  // For "a/b/c" this is "a", and "b/c" goes on to Transform::Find. If that fails, the search tries
  // the next root of the same name.
  std::string_view first = path.substr(0, slash);
  for (auto& root : roots_) {
    if (!root->Alive() || root->Name() != first) continue;
    if (slash == std::string_view::npos) return root.get();
    if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

void Scene::DestroyAll() {
  // Destroy handlers may make objects in this scene (an effect left behind); they go too. The
  // rounds are bounded so that a handler that always makes another cannot hang a scene switch.
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    // A fresh snapshot for each round: handlers may add to roots_, which would invalidate a direct
    // iteration.
    const std::vector<GameObject*> roots = Roots();
    if (roots.empty()) return;
    for (GameObject* root : roots) DestroyNow(*root);
  }
  if (!Roots().empty())
    Log::Error("Scene '" + name_ + "': destroy handlers kept making objects; the rest go without callbacks");
}

const char* ValueTypeName(const Value& value) {
  switch (value.index()) {
    case 0: return "nothing";
    case 1: return "bool";
    case 2: return "int";
    case 3: return "float";
    case 4: return "string";
    case 5: return "vector3";
  }
  return "?";
}

const Value& SceneVariables::Get(std::string_view name) const {
  static const Value empty;
  auto it = values_.find(name);
  return it == values_.end() ? empty : it->second;
}

bool SceneVariables::IsTrue(std::string_view name) const {
  const Value& v = Get(name);
  const bool* b = std::get_if<bool>(&v);
  return b && *b;
}

void SceneVariables::Set(const std::string& name, Value value) {
  auto it = values_.find(name);
  // Writing an equal value raises nothing.
  if (it != values_.end() && it->second == value) return;
  values_[name] = std::move(value);
  Changed.Raise(name);
}

}  // namespace engine
