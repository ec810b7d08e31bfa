/*
 * Runs an application's frames on one thread and owns what dies during them. Components sit as raw
 * pointers in a slot table, and per-step and per-type lists hold slot numbers into it, so a dying
 * component leaves a null slot that walks skip. A frame advances time, runs posted calls, then
 * alternates stage hooks with component steps, and ends with queued destroys, a requested scene
 * load and the freeing of dead memory. Killed objects are parked until that last step, so pointers
 * taken earlier in the frame still point at memory.
 */
#include "engine/Application.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/Assert.h"
#include "engine/Content.h"
#include "engine/Input.h"
#include "engine/Lifecycle.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {
namespace {
// Set by the constructor and cleared at the very end of the destructor, so destroy handlers and
// service destructors can still reach the application through Current().
Application* current = nullptr;

// Built on the first call, so it is ready even for a static initialiser in another source file.
std::filesystem::path& DefaultContentDirCell() {
  static std::filesystem::path dir = "content";
  return dir;
}
}  // namespace

std::filesystem::path DefaultContentDir() { return DefaultContentDirCell(); }

void SetDefaultContentDir(std::filesystem::path dir) { DefaultContentDirCell() = std::move(dir); }

Application::Application(AppConfig config)
    : config_(std::move(config)),
      screenSize_(config_.screenSize),
      active_(std::make_unique<Scene>("Untitled", -1)),
      persistent_(std::make_unique<Scene>("KeptAcrossLoads", -1)) {
  HERD_ASSERT(current == nullptr);
  current = this;
  // Fixed once, so a relative folder means the same place whatever the process does later.
  std::error_code ec;
  // The error_code overload does not throw; on failure the folder stays as configured. With the
  // working folder /work, "content" becomes "/work/content".
  if (auto absolute = std::filesystem::absolute(config_.contentDir, ec); !ec) config_.contentDir = absolute.lexically_normal();
  Time::Reset();
  Input::Reset();
}

// Scenes die first, while services still exist for their destroy handlers to use. Parked objects
// are freed next, and services last.
Application::~Application() {
  active_->DestroyAll();
  persistent_->DestroyAll();
  deadObjects_.clear();
  deadComponents_.clear();
  // A service going sees itself gone and those made before it still there.
  while (!services_.empty()) {
    OwnedService last = std::move(services_.back());
    services_.pop_back();
    servicesByKind_[last.kind] = nullptr;
    last.service.reset();
  }
  current = nullptr;
}

// Numbers are dense from 0, because they index servicesByKind_ directly.
size_t Application::NextServiceKind() {
  static std::atomic<size_t> next{0};
  return next++;
}

Application& Application::Current() {
  HERD_ASSERT(current != nullptr);
  if (!current) AssertFailedFatal("no application", __FILE__, __LINE__);
  return *current;
}

bool Application::Exists() { return current != nullptr; }

void Application::Post(std::function<void()> call) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(call));
}

// The queue is swapped out under the lock and run outside it, so a posted call may itself Post
// without deadlocking; that new call waits for the next frame. One that throws a std::exception is
// logged and the rest still run.
void Application::RunPosted() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(postMutex_);
    calls.swap(posted_);
  }
  for (auto& call : calls) {
    try {
      call();
    } catch (const std::exception& e) {
      Log::Error(std::string("Exception in a posted call: ") + e.what());
    }
  }
}

// Time moves first so that everything after it reads the new time. Destroys and the scene load
// come after Render, when no component step or hook is walking its list.
void Application::Step(float dt) {
  inFrame_ = true;
  Time::Advance(dt);
  RunPosted();
  Input::Sample();
  RunHooks(FrameStage::Input);
  RunHooks(FrameStage::Physics);
  RunHooks(FrameStage::Taps);
  RunComponentFrame();
  RunHooks(FrameStage::Routines);
  RunHooks(FrameStage::Tweens);
  RunHooks(FrameStage::Navigation);
  RunAfterFrame();
  RunHooks(FrameStage::CameraPlacement);
  RunHooks(FrameStage::Render);

  FlushDestroys();
  if (pendingLoad_) {
    // Taken out and cleared before loading, so a LoadScene made while the new scene wakes is kept
    // for the end of the next frame.
    int index = *pendingLoad_;
    pendingLoad_.reset();
    try {
      LoadSceneNow(index);
    } catch (const ContentError& e) {
      Log::Error(e.what());
    }
  }
  deadObjects_.clear();
  deadComponents_.clear();
  deadScenes_.clear();
  // Compaction renumbers slots, so it waits until the frame's walks are over. With 100 slots, 49
  // live components trigger it and 50 do not.
  if (components_.size() > 64 && liveComponents_ * 2 < components_.size()) CompactComponents();
  inFrame_ = false;
}

void Application::RunFor(float seconds, float dt) {
  // Rounds to the nearest whole frame: 1 s at 0.3 s per frame is 3.33, plus 0.5 is 3.83, so 3
  // frames run.
  const int frames = static_cast<int>(seconds / dt + 0.5f);
  RunFrames(frames, dt);
}

void Application::RunFrames(int frames, float dt) {
  for (int i = 0; i < frames && !quitRequested_; ++i) Step(dt);
}

namespace {

// Drops the slots whose component is gone or is done with the step.
template <class Done>
void Prune(std::vector<uint32_t>& slots, const std::vector<Component*>& components, Done done) {
  std::erase_if(slots, [&](uint32_t slot) {
    const Component* c = components[slot];
    return !c || done(*c);
  });
}

}  // namespace

void Application::RunComponentFrame() {
  // Lengths are taken first: what these steps create is first seen next frame.
  const size_t pending = firstFramePending_.size();
  const size_t framed = frameList_.size();
  bool firstFramesRan = false;
  for (size_t i = 0; i < pending; ++i) {
    Component* c = components_[firstFramePending_[i]];
    // A disabled or inactive component keeps its place in the pending list and gets its first
    // frame once it can run.
    if (!c || Lifecycle::FirstFrameDone(*c) || !Runs(*c)) continue;
    firstFramesRan = true;
    // The type is already known to have no first-frame step of its own, so the call is skipped,
    // but it must be marked done or RunStep would pass the component over for good.
    if (c->baseStages_ & Component::kFirstFrameStage) {
      Lifecycle::MarkFirstFrameDone(*c);
      continue;
    }
    Lifecycle::FirstFrame(*c);
    if (c->baseStages_ & Component::kFirstFrameStage) NoteBaseStages(c);
  }
  if (firstFramesRan)
    Prune(firstFramePending_, components_, [](const Component& c) { return Lifecycle::FirstFrameDone(c); });
  // Uses the length taken before the first frames ran, yet a component whose first frame just ran
  // gets its frame step in this same frame.
  RunStep(frameList_, framed, Component::kFrameStage, &Lifecycle::Frame);
}

void Application::RunAfterFrame() {
  // The list may already hold components created this frame; RunStep skips them because their
  // first frame is not done.
  RunStep(afterFrameList_, afterFrameList_.size(), Component::kAfterFrameStage, &Lifecycle::AfterFrame);
}

void Application::RunStep(std::vector<uint32_t>& list, size_t count, uint8_t stage, void (*call)(Component&)) {
  // Components and their objects lie all over the heap: the walk asks for those a few steps
  // ahead, so that their loads overlap instead of coming one after another.
  constexpr size_t kComponentsAhead = 8, kObjectsAhead = 4;
  bool baseFound = false;
  for (size_t i = 0; i < count; ++i) {
    if (i + kComponentsAhead < count)
      if (const Component* ahead = components_[list[i + kComponentsAhead]]) {
        // A step reads the component's own fields too, which begin past the base's first line.
        for (size_t line = 0; line < 3; ++line)
          __builtin_prefetch(reinterpret_cast<const char*>(ahead) + PackedPool::kLine * line);
        __builtin_prefetch(&ahead->owner_);
      }
    if (i + kObjectsAhead < count)
      if (const Component* ahead = components_[list[i + kObjectsAhead]]) __builtin_prefetch(&ahead->owner_->activeInHierarchy_);
    Component* c = components_[list[i]];
    if (!c || !Lifecycle::FirstFrameDone(*c) || !Runs(*c)) continue;
    call(*c);
    // The bit shows up once a call has reached the base version of the step. It is only noted
    // here, since removing slots during the walk would shift the indices.
    baseFound |= (c->baseStages_ & stage) != 0;
  }
  if (!baseFound) return;
  // Types seen without this step leave the list, and their later instances never join it.
  for (uint32_t slot : list) NoteBaseStages(components_[slot]);
  // Tests each component's own bits, not its type's, so an instance registered before its type was
  // noted stays until its own bit is set.
  Prune(list, components_, [stage](const Component& c) { return (c.baseStages_ & stage) != 0; });
}

void Application::NoteBaseStages(const Component* c) {
  if (c && c->baseStages_) typeFacts_[typeid(*c)].baseStages |= c->baseStages_;
}

int Application::AddStageHook(FrameStage stage, std::function<void()> hook) {
  hooks_[static_cast<int>(stage)].push_back(Hook{nextHookId_, std::move(hook)});
  return nextHookId_++;
}

// Only marks the hook, because it may be called from a running hook; RunHooks erases marked ones
// after its walk. Ids are unique across stages, so all are searched.
void Application::RemoveStageHook(int id) {
  for (auto& list : hooks_)
    for (auto& hook : list)
      if (hook.id == id) hook.removed = true;
}

void Application::RunHooks(FrameStage stage) {
  auto& list = hooks_[static_cast<int>(stage)];
  // The size is read on each turn, so a hook added to this stage by a running one still runs in
  // the same pass.
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].removed) list[i].call();
  }
  std::erase_if(list, [](const Hook& h) { return h.removed; });
}

void Application::Pause(bool paused) {
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i)
    if (Component* c = components_[i]; c && Lifecycle::Created(*c)) Lifecycle::Pause(*c, paused);
}

// Needs a fully constructed component: typeid and the list tests look at its dynamic type, which
// inside a base constructor would still be the base.
void Application::Register(Component& component) {
  if (dynamic_cast<Transform*>(&component)) return;  // transforms have no behaviour
  const auto slot = static_cast<uint32_t>(components_.size());
  component.frameSlot_ = slot;
  components_.push_back(&component);
  ++liveComponents_;
  TypeFacts& facts = typeFacts_[typeid(component)];
  if (!facts.listsKnown) {
    facts.lists.clear();
    // Pointers to the map's entries survive rehashing, so they can be kept in the type's facts.
    for (auto& [type, list] : typeLists_)
      if (list.test(component)) facts.lists.push_back(&list);
    facts.listsKnown = true;
  }
  for (TypeList* list : facts.lists) list->slots.push_back(slot);
  // A type known to leave a step out skips it at once; it still counts its first frame as done.
  component.baseStages_ = facts.baseStages;
  firstFramePending_.push_back(slot);
  if (!(facts.baseStages & Component::kFrameStage)) frameList_.push_back(slot);
  if (!(facts.baseStages & Component::kAfterFrameStage)) afterFrameList_.push_back(slot);
}

// Fills the new list from the components already registered, then makes each type work out its
// lists again at its next registration, so later instances join this one too.
const std::vector<uint32_t>& Application::AddTypeList(std::type_index type, TypeTest test) const {
  TypeList& list = typeLists_.emplace(type, TypeList{test, {}}).first->second;
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i] && test(*components_[i])) list.slots.push_back(static_cast<uint32_t>(i));
  for (auto& [componentType, facts] : typeFacts_) facts.listsKnown = false;
  return list.slots;
}

// The slot is nulled rather than erased, which keeps running walks and stored slot numbers valid.
// A repeated call finds SIZE_MAX and changes nothing.
void Application::Unregister(Component& component) {
  if (component.frameSlot_ < components_.size() && components_[component.frameSlot_] == &component) {
    components_[component.frameSlot_] = nullptr;
    --liveComponents_;
  }
  component.frameSlot_ = SIZE_MAX;
}

void Application::CompactComponents() {
  // Every list keeps slots: renumber them, dropping the dead.
  constexpr uint32_t kGone = UINT32_MAX;
  // For slots A, null, B, null, C the map reads 0, gone, 1, gone, 2, so a list holding 0, 2, 3, 4
  // becomes 0, 1, 2 and keeps creation order.
  remapScratch_.assign(components_.size(), kGone);
  size_t next = 0;
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]) {
      remapScratch_[i] = static_cast<uint32_t>(next);
      components_[next] = components_[i];
      components_[next]->frameSlot_ = next;
      ++next;
    }
  components_.resize(next);
  auto renumber = [this](std::vector<uint32_t>& slots) {
    size_t kept = 0;
    for (uint32_t slot : slots)
      if (const uint32_t now = remapScratch_[slot]; now != kGone) slots[kept++] = now;
    slots.resize(kept);
  };
  renumber(firstFramePending_);
  renumber(frameList_);
  renumber(afterFrameList_);
  for (auto& [type, list] : typeLists_) renumber(list.slots);
}

void Application::QueueDestroy(Object& object) {
  if (auto* go = dynamic_cast<GameObject*>(&object)) pendingObjectDestroys_.emplace_back(*go);
  else if (auto* c = dynamic_cast<Component*>(&object)) pendingComponentDestroys_.emplace_back(*c);
}

void Application::FlushDestroys() {
  // Destroy calls made by OnDestroyed handlers are honoured in the same flush.
  while (!pendingObjectDestroys_.empty() || !pendingComponentDestroys_.empty()) {
    // Moved out first, so handlers queue into a fresh vector while this one is walked. Each entry
    // is checked before use, as an earlier destroy may have taken it along.
    auto components = std::move(pendingComponentDestroys_);
    pendingComponentDestroys_.clear();
    for (auto& c : components)
      if (c) DestroyNow(*c);
    auto objects = std::move(pendingObjectDestroys_);
    pendingObjectDestroys_.clear();
    for (auto& go : objects)
      if (go) DestroyNow(*go);
  }
}

void Application::KillObjectTree(GameObject& root) {
  // Every component of the tree, also those its destroy handlers added.
  std::vector<Component*> components;
  root.Walk(true, [&](const GameObject& go) {
    for (const auto& c : go.Components())
      if (c->Alive()) components.push_back(c.get());
    return true;
  });
  for (Component* c : components) {
    // A handler raised for an earlier component may already have killed this one.
    if (!c->Alive()) continue;
    Unregister(*c);
    c->MarkDead();
    ComponentDestroyed.Raise(*c);
  }
  // Objects are marked dead only after their components' events, so those listeners still find the
  // owner alive.
  root.Walk(true, [](const GameObject& go) {
    const_cast<GameObject&>(go).MarkDead();
    return true;
  });
  // The owning pointer lives in the parent's children or, for a root, in the scene; moving it to
  // deadObjects_ keeps the whole subtree in memory.
  std::vector<std::unique_ptr<GameObject>>& owner =
      root.transform().Parent() ? root.transform().Parent()->gameObject().children_ : root.scene().roots_;
  auto it = std::find_if(owner.begin(), owner.end(), [&](const auto& p) { return p.get() == &root; });
  if (it != owner.end()) {
    deadObjects_.push_back(std::move(*it));
    owner.erase(it);
  }
}

void Application::KillComponent(Component& component) {
  Unregister(component);
  component.MarkDead();
  ComponentDestroyed.Raise(component);
  auto& list = component.gameObject().components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &component; });
  if (it != list.end()) {
    deadComponents_.push_back(std::move(*it));
    list.erase(it);
  }
}

Scene& Application::NewScene(std::string name) {
  SwitchScene(std::make_unique<Scene>(std::move(name), -1));
  return *active_;
}

void Application::SwitchScene(std::unique_ptr<Scene> next) {
  active_->DestroyAll();
  // The old scene's objects are dead; their memory goes at the end of the frame, with the scene.
  deadScenes_.push_back(std::move(active_));
  active_ = std::move(next);
}

// A later request in the same frame replaces an earlier one.
void Application::LoadScene(int buildIndex) { pendingLoad_ = buildIndex; }

const std::vector<std::string>& Application::BuildList() {
  // Kept after the first successful read, so later changes to the file are not seen by this
  // application.
  if (!buildList_) buildList_ = Content::ReadBuildList(config_.contentDir);
  return *buildList_;
}

std::optional<int> Application::BuildIndexOf(std::string_view name) {
  const auto& list = BuildList();
  // "scenes/Farm.json" matches "Farm"; when two folders hold the same file name, the lower index
  // wins.
  for (size_t i = 0; i < list.size(); ++i)
    if (std::filesystem::path(list[i]).stem() == name) return static_cast<int>(i);
  return std::nullopt;
}

void Application::LoadSceneNow(int buildIndex) {
  const auto& list = BuildList();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size()))
    throw ContentError((config_.contentDir / "build.json").string() + ": $.scenes: no scene at build index " +
                       std::to_string(buildIndex) + " (the list has " + std::to_string(list.size()) + ")");
  LoadSceneFileNow(list[buildIndex], buildIndex);
}

void Application::LoadSceneFileNow(const std::filesystem::path& contentPath, int buildIndex) {
  // Built aside and switched in only when the whole file is good.
  LoadedScene loaded = Content::LoadScene(*this, contentPath, buildIndex);
  SwitchScene(std::move(loaded.scene));
  // Woken only after the switch, so code that runs on waking sees the new scene as the active one.
  Content::Wake(loaded.roots);
}

}  // namespace engine
