#pragma once
#include <deque>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Scene.h"

namespace engine {

class Component;

/// The moments of a frame that engine systems hook into, in the order they run. Component
/// first-frame steps and OnFrame run between Taps and Routines; OnAfterFrame runs before
/// CameraPlacement.
enum class FrameStage { Input, Physics, Taps, Routines, Tweens, Navigation, CameraPlacement, Render, Count };

/// An engine system owned by the application (physics world, tween clock, ...). Created on first
/// use, destroyed after the scenes when the application ends.
class Service {
 public:
  virtual ~Service() = default;
};

struct AppConfig {
  std::filesystem::path contentDir = HERD_CONTENT_DIR;
  /// [Units: px] Screen size used when no window sets it.
  glm::ivec2 screenSize{720, 1280};
};

/// Drives frames on the main thread. One application exists at a time; tests create one per case
/// and step it with a fixed time step.
class Application {
 public:
  explicit Application(AppConfig config = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& Current();
  static bool Exists();

  /// Runs one frame of `dt` unscaled seconds.
  void Step(float dt);
  /// Steps fixed frames until `seconds` of unscaled time have passed.
  void RunFor(float seconds, float dt = 1.0f / 60.0f);
  void RunFrames(int frames, float dt = 1.0f / 60.0f);

  /// Queues a call for the start of the next frame; callable from any thread.
  void Post(std::function<void()> call);

  Scene& ActiveScene() { return *active_; }
  Scene& PersistentScene() { return *persistent_; }
  /// Replaces the active scene with an empty one made by code (tests, tools).
  Scene& NewScene(std::string name);
  /// Requests a load of the build list's scene at the end of the current frame.
  void LoadScene(int buildIndex);
  /// Loads at once. Throws ContentError and keeps the current scene when the file is bad.
  void LoadSceneNow(int buildIndex);
  /// Loads a scene file by content path at once (tools and tests).
  void LoadSceneFileNow(const std::filesystem::path& contentPath, int buildIndex = -1);
  /// Scene paths by build index, from content/build.json (read on first use).
  const std::vector<std::string>& BuildList();
  /// The build index of the scene whose file name, without folder and extension, is `name`.
  std::optional<int> BuildIndexOf(std::string_view name);

  const std::filesystem::path& ContentDir() const { return config_.contentDir; }
  glm::ivec2 ScreenSize() const { return screenSize_; }
  void ScreenSize(glm::ivec2 size) { screenSize_ = size; }
  /// [Units: frames/s] The rate a windowed run paces its frames to; -1 (the initial value)
  /// means the platform's own default rate. Fixed-step runs ignore it.
  int TargetFrameRate() const { return targetFrameRate_; }
  void TargetFrameRate(int fps) { targetFrameRate_ = fps; }

  /// Sends OnPause to every live component.
  void Pause(bool paused);
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  /// The service of type S, created on first use.
  template <class S>
  S& GetService() {
    auto it = services_.find(typeid(S));
    if (it != services_.end()) return static_cast<S&>(*it->second);
    auto service = std::make_unique<S>();
    S& ref = *service;
    services_.emplace(typeid(S), std::move(service));
    serviceOrder_.push_back(typeid(S));
    return ref;
  }
  /// The service if it exists, without creating it.
  template <class S>
  S* FindService() {
    auto it = services_.find(typeid(S));
    return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
  }

  /// Adds a call to a frame stage; calls of one stage run in the order added.
  int AddStageHook(FrameStage stage, std::function<void()> hook);
  void RemoveStageHook(int id);

  /// Every live component of the loaded scenes, in creation order (null slots are skipped).
  template <class F>
  void ForEachComponent(F&& visit) const {
    for (size_t i = 0; i < components_.size(); ++i)
      if (Component* c = components_[i]) visit(*c);
  }
  /// The first live component of type T that is active and enabled, in creation order.
  template <class T>
  T* FindFirst() const;
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const;

  bool InFrame() const { return inFrame_; }

  /// Raised when a component's object leaves the active hierarchy, and when a component dies;
  /// systems that keep per-component state (routines) drop it here.
  Event<Component&> ComponentDeactivated;
  Event<Component&> ComponentDestroyed;

  void QueueDestroy(Object& object);
  // Engine-internal: bookkeeping of destruction, called by DestroyNow and activation.
  void ObjectDeactivated(Component& component) { ComponentDeactivated.Raise(component); }
  void KillObjectTree(GameObject& root);
  void KillComponent(Component& component);

 private:
  friend class GameObject;
  friend class Lifecycle;

  void Register(Component& component);
  void RunPosted();
  void Unregister(Component& component);
  void FlushDestroys();
  void SwitchScene(std::unique_ptr<Scene> next);
  void RunHooks(FrameStage stage);
  void RunComponentFrame();
  void RunAfterFrame();

  AppConfig config_;
  glm::ivec2 screenSize_;
  int targetFrameRate_ = -1;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::optional<int> pendingLoad_;
  std::optional<std::vector<std::string>> buildList_;

  std::vector<Component*> components_;
  size_t liveComponents_ = 0;
  std::vector<Ref<GameObject>> pendingObjectDestroys_;
  std::vector<Ref<Component>> pendingComponentDestroys_;
  std::vector<std::unique_ptr<GameObject>> deadObjects_;
  std::vector<std::unique_ptr<Component>> deadComponents_;
  std::vector<std::unique_ptr<Scene>> deadScenes_;

  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;

  struct Hook {
    int id;
    std::function<void()> call;
    bool removed = false;
  };
  // A deque: hooks added by a running hook leave the running one in place.
  std::deque<Hook> hooks_[static_cast<int>(FrameStage::Count)];
  int nextHookId_ = 1;

  std::unordered_map<std::type_index, std::unique_ptr<Service>> services_;
  std::vector<std::type_index> serviceOrder_;
  bool inFrame_ = false;
  bool quitRequested_ = false;
};

template <class T>
T* Application::FindFirst() const {
  for (Component* c : components_)
    if (c && c->ActiveAndEnabled())
      if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Application::FindAll(bool includeInactive) const {
  std::vector<T*> out;
  for (Component* c : components_)
    if (c && (includeInactive || c->ActiveAndEnabled()))
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  return out;
}

}  // namespace engine
