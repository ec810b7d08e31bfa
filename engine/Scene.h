#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Variables.h"

namespace engine {

/// A set of root objects loaded together; owns them. The application holds the active scene and
/// a persistent scene for objects kept across loads.
class Scene {
 public:
  Scene(std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  /// Index in the build list, or -1 for a scene made by code.
  int BuildIndex() const { return buildIndex_; }
  /// The file it was loaded from, if any.
  const std::filesystem::path& Path() const { return path_; }
  void Path(std::filesystem::path p) { path_ = std::move(p); }

  std::vector<GameObject*> Roots() const;
  /// An object by path "a/b/c" from a root, or nullptr.
  GameObject* Find(std::string_view path) const;

  SceneVariables& Variables() { return variables_; }

  /// Destroys every object at once (OnDisabled, OnDestroyed).
  void DestroyAll();

 private:
  friend class GameObject;
  friend class Transform;
  friend class Application;

  std::string name_;
  int buildIndex_;
  std::filesystem::path path_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  SceneVariables variables_;
};

}  // namespace engine
