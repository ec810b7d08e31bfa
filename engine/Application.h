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
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/ScreenInsets.h"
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

/// The content folder an AppConfig names unless told otherwise, and the one content paths resolve
/// against while no application exists: "content" under the working folder until a program sets
/// its own (Herd's program sets the folder installed beside it, its tests the source tree's).
/// Main thread only.
std::filesystem::path DefaultContentDir();
void SetDefaultContentDir(std::filesystem::path dir);

struct AppConfig {
  std::filesystem::path contentDir = DefaultContentDir();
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
  /// Files shipped beside the content and read as they are (asset packages): "streaming" in the
  /// content folder.
  std::filesystem::path StreamingAssetsDir() const { return config_.contentDir / "streaming"; }
  glm::ivec2 ScreenSize() const { return screenSize_; }
  void ScreenSize(glm::ivec2 size) { screenSize_ = size; }
  /// [Units: screen px] What of the screen's edges the device covers (all zero but on a phone's
  /// browser); canvases keep their elements inside the rest.
  const engine::ScreenInsets& SafeInsets() const { return safeInsets_; }
  void SafeInsets(const engine::ScreenInsets& insets) { safeInsets_ = insets; }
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
    if (S* found = FindService<S>()) return *found;
    auto service = std::make_unique<S>();
    S& ref = *service;
    const size_t kind = ServiceKind<S>();
    if (servicesByKind_.size() <= kind) servicesByKind_.resize(kind + 1, nullptr);
    servicesByKind_[kind] = &ref;
    services_.push_back({std::move(service), kind});
    return ref;
  }
  /// The service if it exists, without creating it.
  template <class S>
  S* FindService() {
    // Asked for by components every frame: an index, not a hash of the type's name.
    const size_t kind = ServiceKind<S>();
    return kind < servicesByKind_.size() ? static_cast<S*>(servicesByKind_[kind]) : nullptr;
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
  /// Calls `visit(T&)` on every live component that is a T (by class or by interface) and is
  /// active and enabled, in creation order. Walks a list kept per queried type, so the cost
  /// follows the number of T, not of all components. Components made during the walk are not
  /// visited; `visit` may enable, disable, deactivate or destroy anything.
  template <class T, class F>
  void ForEachActive(F&& visit) const;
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
  void CompactComponents();
  void RunStep(std::vector<uint32_t>& list, size_t count, uint8_t stage, void (*call)(Component&));
  void NoteBaseStages(const Component* c);
  /// The slots of the components that are a T, creation order; slots of dead ones read null.
  template <class T>
  const std::vector<uint32_t>& SlotsOf() const;
  using TypeTest = bool (*)(const Component&);
  const std::vector<uint32_t>& AddTypeList(std::type_index type, TypeTest test) const;
  template <class T>
  static T& As(Component& c) {
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T&>(c);
    else return dynamic_cast<T&>(c);
  }
  static bool Runs(const Component& c);
  void FlushDestroys();
  void SwitchScene(std::unique_ptr<Scene> next);
  void RunHooks(FrameStage stage);
  void RunComponentFrame();
  void RunAfterFrame();

  AppConfig config_;
  glm::ivec2 screenSize_;
  engine::ScreenInsets safeInsets_;
  int targetFrameRate_ = -1;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::optional<int> pendingLoad_;
  std::optional<std::vector<std::string>> buildList_;

  std::vector<Component*> components_;
  size_t liveComponents_ = 0;
  // Slots (in components_) of the components with each per-frame step still to run, creation
  // order. A component whose type turns out not to override a step leaves that list, and
  // later components of its type never join it.
  std::vector<uint32_t> firstFramePending_;
  std::vector<uint32_t> frameList_;
  std::vector<uint32_t> afterFrameList_;
  std::vector<uint32_t> remapScratch_;
  struct TypeList {
    TypeTest test;
    std::vector<uint32_t> slots;
  };
  // By queried type (FindAll, ForEachActive): every registered component that is one.
  mutable std::unordered_map<std::type_index, TypeList> typeLists_;
  // By a component's own type: the lists it belongs to (worked out at its type's first
  // registration, again after a new list appears) and the steps it does not override.
  struct TypeFacts {
    std::vector<TypeList*> lists;
    bool listsKnown = false;
    uint8_t baseStages = 0;
  };
  mutable std::unordered_map<std::type_index, TypeFacts> typeFacts_;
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

  /// A small number for each service type, the same for every application of the run.
  static size_t NextServiceKind();
  template <class S>
  static size_t ServiceKind() {
    static const size_t kind = NextServiceKind();
    return kind;
  }

  struct OwnedService {
    std::unique_ptr<Service> service;
    size_t kind;
  };
  std::vector<OwnedService> services_;    // in creation order; they go in the reverse
  std::vector<Service*> servicesByKind_;  // by ServiceKind, null for none
  bool inFrame_ = false;
  bool quitRequested_ = false;
};

inline bool Application::Runs(const Component& c) { return c.Enabled() && c.gameObject().ActiveInHierarchy(); }

template <class T>
const std::vector<uint32_t>& Application::SlotsOf() const {
  auto it = typeLists_.find(typeid(T));
  if (it != typeLists_.end()) return it->second.slots;
  return AddTypeList(typeid(T), [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
}

template <class T, class F>
void Application::ForEachActive(F&& visit) const {
  const std::vector<uint32_t>& slots = SlotsOf<T>();
  const size_t count = slots.size();
  for (size_t i = 0; i < count; ++i)
    if (Component* c = components_[slots[i]]; c && Runs(*c)) visit(As<T>(*c));
}

template <class T>
T* Application::FindFirst() const {
  for (uint32_t slot : SlotsOf<T>())
    if (Component* c = components_[slot]; c && Runs(*c)) return &As<T>(*c);
  return nullptr;
}

template <class T>
std::vector<T*> Application::FindAll(bool includeInactive) const {
  std::vector<T*> out;
  for (uint32_t slot : SlotsOf<T>())
    if (Component* c = components_[slot]; c && (includeInactive || Runs(*c))) out.push_back(&As<T>(*c));
  return out;
}

}  // namespace engine
