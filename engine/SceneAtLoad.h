#pragma once
#include <utility>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

/// A scene file built whole and not yet woken, as its components' scene checks see it
/// (`FieldList::InScene`): the objects of the file and of the templates it places, inactive ones
/// included, and which of them are active once the scene wakes.
class SceneAtLoad {
 public:
  /// `roots`: each root with the active flag its file gives (roots are built inactive).
  explicit SceneAtLoad(const std::vector<std::pair<GameObject*, bool>>& roots) : roots_(roots) {}

  /// Whether `go` is active in the hierarchy once the scene wakes, as the file says.
  bool ActiveAtStart(const GameObject& go) const;

  /// Every T of the scene, in file order (parents before their children).
  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> out;
    for (const auto& [root, active] : roots_) {
      std::vector<T*> found = root->template FindAllInChildren<T>(true);
      out.insert(out.end(), found.begin(), found.end());
    }
    return out;
  }
  /// The first T whose object is active once the scene wakes: the one a lookup in play finds.
  template <class T>
  T* FirstActive() const {
    for (T* found : All<T>())
      if (ActiveAtStart(found->gameObject())) return found;
    return nullptr;
  }

 private:
  const std::vector<std::pair<GameObject*, bool>>& roots_;
};

}  // namespace engine
